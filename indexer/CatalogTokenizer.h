#pragma once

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

} // namespace CatalogTokenizer
