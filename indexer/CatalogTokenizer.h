#pragma once

#include <cstdint>
#include <sqlite3.h>

// The catalogue's full-text tokenizer (WordTokenizer) as SQLite's full-text
// index knows it. Every connection that reads or writes the index needs it:
// SqliteDb registers it on each connection it opens.
namespace CatalogTokenizer {

// The name the catalogue's schema gives its tokenizer.
inline constexpr const char* kName = "lanternfly";

// An SQLite result code: not SQLITE_OK when the connection cannot read its
// database (the registration reads the schema) or the library has no
// full-text index.
int registerWith(sqlite3* db);

// The words of the document text this thread handed to the index since the
// last call, counted as the index counts a row's size (a word at the place of
// the one before it is not another), and starts again at 0. The writer takes
// it right after inserting a row: that row's word count, without reading the
// index's size record back.
std::uint32_t takeDocumentWords();

} // namespace CatalogTokenizer
