// Time to the first page of a new search, as the result pages ask for it: the
// desktop search's query over the catalogue's compact hits (nothing kept from
// the run before), then the rows of the page. Median and 95th percentile.
// SORT-KEY:last times the last page instead, read after the search (a jump
// to the end of the hits; the search itself is not timed then).
//   lf_bench_first_page CATALOG RUNS PAGE-ROWS SORT-KEY[:last] PHRASE...
// prints per phrase: phrase, hits, p50 ms, p95 ms.
#include "indexer/StatementProvider.h"
#include "search/IndexQuery.h"
#include "search/ResultsTable.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fputs("usage: lf_bench_first_page CATALOG RUNS PAGE-ROWS SORT-KEY[:last] PHRASE...\n",
                   stderr);
        return 2;
    }
    const StatementProvider provider(QString::fromLocal8Bit(argv[1]));
    const int runs = std::max(1, std::atoi(argv[2]));
    const int pageRows = std::max(1, std::atoi(argv[3]));
    QString sortKey = QString::fromLocal8Bit(argv[4]);
    const bool lastPage = sortKey.endsWith(QLatin1String(":last"));
    sortKey.chop(lastPage ? 5 : 0);
    // No version probe: every search asks the catalogue anew.
    const IndexQuery query(CatalogSource::of(provider));
    for (int i = 5; i < argc; ++i) {
        const QString phrase = QString::fromLocal8Bit(argv[i]);
        std::vector<double> times;
        qsizetype hits = 0;
        // Not timed: the connection is opened, as the sidebar's is by then.
        {
            ResultsTable table;
            query.LoadResults(phrase, sortKey, table);
        }
        for (int run = 0; run < runs; ++run) {
            auto start = std::chrono::steady_clock::now();
            ResultsTable table;
            query.LoadResults(phrase, sortKey, table);
            if (lastPage)
                start = std::chrono::steady_clock::now();
            const qsizetype first = lastPage ? std::max<qsizetype>(table.count() - pageRows, 0) : 0;
            const std::vector<ResultRow> page = table.rows(first, pageRows);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            hits = table.count();
            if (hits > 0 && page.empty()) {
                std::fprintf(stderr, "%s: %lld hits but an empty page\n", argv[i],
                             static_cast<long long>(hits));
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        // Nearest rank.
        const auto at = [&](double share) {
            const auto rank =
                static_cast<size_t>(std::ceil(share * static_cast<double>(times.size())));
            return times[std::clamp<size_t>(rank, 1, times.size()) - 1];
        };
        std::printf("%s\t%lld\t%.3f\t%.3f\n", argv[i], static_cast<long long>(hits), at(0.5),
                    at(0.95));
    }
    return 0;
}
