#pragma once

#include "indexer/StatementProvider.h"
#include "search/Excerpt.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// One hit; a value the index did not deliver stays empty.
struct ResultRow
{
    QString FILENAME;
    QString PATH;
    // Last-write time, days since 30.12.1899 local time.
    std::optional<double> DATE;
    // 64-bit: files of 2 GiB and more are ordinary.
    std::optional<qint64> SIZE;
    // The path as the file system names the file (PATH is it made readable);
    // empty when that is PATH in UTF-8.
    QByteArray nativePath = {};
    // The file's id in the catalogue; 0 when the hit did not come from it.
    qint64 id = 0;

    QByteArray pathBytes() const { return nativePath.isEmpty() ? PATH.toUtf8() : nativePath; }
};

// What one search found, read a page at a time in the order the page asks
// for. Never changed once made, so tables and the kept last search share it;
// callable from any thread.
class HitList
{
public:
    virtual ~HitList() = default;
    virtual qsizetype count() const = 0;
    // At most n rows from position first on; a file that left the catalogue
    // since the search is left out.
    virtual std::vector<ResultRow> rows(HitOrder order, qsizetype first, qsizetype n) const = 0;
    virtual bool containsPath(const QByteArray& nativePath) const = 0;
    // The texts the catalogue keeps for these rows (a page of them), in their
    // order, each at most its first StoredText::kKeptBytes (a huge file's
    // text is not read whole for a page); nothing for a row without one.
    virtual std::vector<std::optional<std::string>> texts(const std::vector<ResultRow>& rows) const
    {
        return std::vector<std::optional<std::string>>(rows.size());
    }
    // rows(order, first, n) of a page, read once per search: a page shown
    // again reads no row.
    std::vector<ResultRow> pageRows(HitOrder order, qsizetype first, qsizetype n) const;
    // Each row's excerpt for terms (empty for none), made from its text once
    // per search and file: a page shown again reads no text. The hits, and
    // with them what is kept here, are dropped when the catalogue changes.
    std::vector<QString> excerpts(const std::vector<ResultRow>& rows,
                                  const std::vector<ExcerptTerm>& terms) const;

private:
    mutable std::mutex m_keptMutex;
    mutable std::map<std::tuple<HitOrder, qsizetype, qsizetype>, std::vector<ResultRow>> m_pages;
    mutable std::map<qint64, QString> m_excerpts;
};
