// Time from the pause in typing to the complete list of files below the
// search box: the texts go through QuickSearchWorker as the sidebar sends
// them (a request on the user-interface thread, the answer back on it), and
// the same texts as the plain way to ask, the baseline: every typed word as
// a prefix in one FTS5 query of 8 rows on an open connection. Texts: prefixes of 2, 3 and 5 letters
// and whole first words of file names picked evenly from the catalogue, and the same with a second
// word.
//   lf_bench_quick_list CATALOG [TEXTS]
#include "indexer/FileCatalog.h"
#include "indexer/Sqlite.h"
#include "search/QuickMatch.h"
#include "search/QuickSearchWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::vector<QString> textsFrom(const QString& catalogPath, int wanted)
{
    SqliteDb db;
    db.open(FileCatalog::nativePath(catalogPath), SQLITE_OPEN_READONLY);
    SqliteStmt count(db, "SELECT count(*) FROM files");
    count.step();
    const long long files = count.integer(0);
    const long long step = std::max<long long>(1, files / std::max(1, wanted / 5));
    SqliteStmt names(db, "SELECT path FROM files WHERE id % ?1 = 0");
    names.bind(1, step);
    std::vector<QString> texts;
    while (names.step() && static_cast<int>(texts.size()) < wanted) {
        const std::string_view raw = names.blob(0);
        const QByteArray path(raw.data(), static_cast<qsizetype>(raw.size()));
        const QStringList words =
            QuickMatch::words(QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)));
        if (words.isEmpty() || words.first().size() < 2)
            continue;
        const QString first = words.first();
        for (const int length : {2, 3, 5})
            if (first.size() >= length)
                texts.push_back(first.left(length));
        texts.push_back(first);
        if (words.size() > 1)
            texts.push_back(first + u' ' + words.at(1).left(2));
    }
    return texts;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

std::string ftsPrefix(const QString& text)
{
    std::string match;
    for (const QString& word : QuickMatch::words(text))
        match += (match.empty() ? "\"" : " AND \"") + word.toStdString() + "\"*";
    return match;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: lf_bench_quick_list CATALOG [TEXTS]\n", stderr);
        return 2;
    }
    const QString catalogPath = QString::fromLocal8Bit(argv[1]);
    const int wanted = argc > 2 ? std::max(10, std::atoi(argv[2])) : 600;
    const std::vector<QString> texts = textsFrom(catalogPath, wanted);
    if (texts.empty()) {
        std::fputs("the catalogue holds no names to type\n", stderr);
        return 1;
    }

    // The baseline: 8 rows of a prefix query on one open connection.
    SqliteDb db;
    db.open(FileCatalog::nativePath(catalogPath), SQLITE_OPEN_READONLY);
    std::vector<double> baselineMs;
    for (const QString& text : texts) {
        QElapsedTimer timer;
        timer.start();
        SqliteStmt query(db, "SELECT f.path FROM text JOIN files f ON f.id = text.rowid"
                             " WHERE text MATCH ?1 LIMIT 8");
        query.bindText(1, ftsPrefix(text));
        while (query.step()) {
        }
        baselineMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    QObject receiver;
    QEventLoop loop;
    size_t listed = 0;
    size_t files = 0;
    QuickSearchWorker worker(catalogPath, &receiver,
                             [&](const QString&, const std::vector<QuickHit>& hits) {
                                 ++listed;
                                 files += hits.size();
                                 loop.quit();
                             });
    std::vector<double> listMs;
    for (const QString& text : texts) {
        QElapsedTimer timer;
        timer.start();
        worker.request(text);
        loop.exec();
        listMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double p95 = percentile(listMs, 0.95);
    const double baselineP95 = percentile(baselineMs, 0.95);
    std::printf("texts\t%zu\nfiles listed (mean)\t%.1f\n", texts.size(),
                static_cast<double>(files) / static_cast<double>(std::max<size_t>(listed, 1)));
    std::printf("list p50 ms\t%.2f\nlist p95 ms\t%.2f\nlist max ms\t%.2f\n",
                percentile(listMs, 0.5), p95, percentile(listMs, 1.0));
    std::printf("baseline p50 ms\t%.2f\nbaseline p95 ms\t%.2f\n", percentile(baselineMs, 0.5),
                baselineP95);
    std::printf("p95 ratio to baseline\t%.1f\n", p95 / std::max(baselineP95, 0.001));
    // The slowest texts, to tell what a change should look at.
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return listMs[a] > listMs[b]; });
    for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i)
        std::printf("slow\t%s\t%.2f ms (baseline %.2f)\n", qPrintable(texts[order[i]]),
                    listMs[order[i]], baselineMs[order[i]]);
    return 0;
}
