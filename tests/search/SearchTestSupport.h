/*
 * Builds index results in the column order Filename, Size, Write, Path, and a ResultsTable of
 * numbered rows, for the search tests.
 */
#pragma once

#include "core/SidebarServices.h"
#include "indexer/StatementProvider.h"
#include "search/ResultsTable.h"
#include "tests/support/RecordingServices.h"

#include <QString>

#include <mutex>
#include <vector>

// A hit as the index delivers it: Filename, Size, Write, Path.
inline QVariantList indexRow(const QString& name, qint64 size, double write,
                             const QString& folder = QStringLiteral("/home/user/docs"))
{
    // The path joins folder and name, e.g. "a.txt" gives "/home/user/docs/a.txt".
    return {name, size, write, folder + QLatin1Char('/') + name};
}

inline StatementResult indexResult(std::vector<QVariantList> rows)
{
    StatementResult result;
    // The order must match the values in indexRow.
    result.columns = {QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Write"),
                      QStringLiteral("Path")};
    result.rows = std::move(rows);
    return result;
}

// n hits named file01.txt .. in table order (best first).
inline ResultsTable numberedTable(int n)
{
    std::vector<ResultRow> rows;
    for (int i = 1; i <= n; ++i) {
        // Zero-padded to two digits, so i = 7 gives file07.txt, with path /data/file07.txt and
        // size 700.
        const QString name = QStringLiteral("file%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        rows.push_back({name, QStringLiteral("/data/") + name, 39087.5, qint64(i) * 100});
    }
    ResultsTable table;
    table.setRows(std::move(rows));
    return table;
}
