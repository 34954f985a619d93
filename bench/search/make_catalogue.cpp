// Writes a catalogue for the results-memory benchmark (hits_memory.sh) with
// the indexer's own writer, without files on disk. Usage:
//   lf_bench_make_catalogue <catalogue path> <hits> <others>
// <hits> files hold the common word "lantern", 15 of them also "zanzibar
// lighthouse"; <others> files hold neither. Paths are as deep as in a home
// folder (about 70 bytes), sizes and dates vary.
#include "indexer/FileCatalog.h"

#include <QString>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <catalogue path> <hits> <others>\n", argv[0]);
        return 2;
    }
    const long long hits = std::stoll(argv[2]);
    const long long others = std::stoll(argv[3]);
    static const char* const kTopics[] = {"meeting", "invoice", "recipe", "travel", "garden",
                                          "letter",  "report",  "budget", "story",  "lesson"};
    FileCatalog catalog(QString::fromLocal8Bit(argv[1]));
    catalog.open();
    catalog.setIncrementalMerging(false);
    catalog.begin();
    for (long long i = 0; i < hits + others; ++i) {
        const char* topic = kTopics[i % 10];
        char name[64];
        std::snprintf(name, sizeof name, "%s-%06lld.txt", topic, i);
        char path[160];
        std::snprintf(path, sizeof path, "/home/lantern/Documents/Projects/project-%03lld/notes/%s",
                      i % 400, name);
        std::string text = std::string(topic) + " notes number " + std::to_string(i);
        if (i < hits)
            text += " about the lantern";
        if (i < hits && i % (hits / 15 + 1) == 0)
            text += " near the zanzibar lighthouse";
        catalog.put(
            path, name,
            FileStamp{1000 + (i * 7919) % 100000, (1600000000LL + i * 37) * 1000000000LL, 1, i + 1},
            text);
        if (i % 20000 == 19999) {
            catalog.commit();
            catalog.begin();
        }
    }
    catalog.commit();
    catalog.optimize();
    catalog.setIncrementalMerging(true);
    std::printf("%lld files\n", hits + others);
    return 0;
}
