// Writes the text our extractors give for every file of a catalogue into a
// plain table src(rowid, name, body) of another database: the input of the
// bare FTS5 insert the benchmark times as the floor of our own indexing.
//   lf_bench_extract_text <catalogue> <output.db>
#include "indexer/FileCatalog.h"
#include "indexer/Sqlite.h"
#include "indexer/TextExtractor.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: lf_bench_extract_text <catalogue> <output.db>\n", stderr);
        return 2;
    }
    try {
        SqliteDb catalog;
        catalog.open(argv[1], SQLITE_OPEN_READONLY);
        SqliteDb out;
        out.open(argv[2], SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        out.exec("DROP TABLE IF EXISTS src; CREATE TABLE src(name TEXT, body TEXT); BEGIN");
        SqliteStmt files(catalog, "SELECT id, path, size FROM files ORDER BY id");
        SqliteStmt insert(out, "INSERT INTO src(rowid, name, body) VALUES(?1, ?2, ?3)");
        const TextExtractor extractor;
        long long count = 0;
        while (files.step()) {
            const std::string path(files.blob(1));
            const Extraction extraction = extractor.extract(path, files.integer(2));
            insert.bind(1, files.integer(0))
                .bindText(2, path.substr(path.rfind('/') + 1))
                .bindText(3, extraction.text)
                .run();
            ++count;
        }
        out.exec("COMMIT");
        std::fprintf(stderr, "%lld files\n", count);
    } catch (const SqliteError& error) {
        std::fprintf(stderr, "lf_bench_extract_text: %s\n", error.what());
        return 1;
    }
    return 0;
}
