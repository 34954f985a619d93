// Time to the complete ranked result of a phrase through StatementProvider,
// the way the results server asks: median and minimum of repeated runs.
//   lf_bench_index_query CATALOG RUNS PHRASE...
//   lf_bench_index_query CATALOG RUNS --text TEXT...   (as typed in the search box)
#include "indexer/SearchSyntax.h"
#include "indexer/StatementProvider.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: lf_bench_index_query CATALOG RUNS [--text] PHRASE...\n", stderr);
        return 2;
    }
    const StatementProvider provider(QString::fromLocal8Bit(argv[1]));
    const int runs = std::max(1, std::atoi(argv[2]));
    const bool typed = std::strcmp(argv[3], "--text") == 0;
    for (int i = typed ? 4 : 3; i < argc; ++i) {
        QString phrase = QString::fromLocal8Bit(argv[i]);
        // A search-box text becomes its statement as the results server makes it.
        const QString statement = typed ? SearchSyntax::read(phrase, QDir::homePath()).statement
                                        : SearchSyntax::phraseStatement(phrase);
        std::vector<double> times;
        size_t rows = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            rows = provider.run(statement).rows.size();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::sort(times.begin(), times.end());
        std::printf("%s\t%zu\t%.3f\t%.3f\n", argv[i], rows, times[times.size() / 2], times.front());
    }
    return 0;
}
