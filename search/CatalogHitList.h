#pragma once

#include "search/HitList.h"

#include <functional>
#include <map>
#include <mutex>

// The catalogue's compact answers for one statement (StatementProvider's
// firstHits, lastHits, holds, rowsOf and idOfPath). Each throws StatementError.
struct CatalogHits
{
    std::function<HitWindow(const QString& statement, HitOrder order, size_t limit)> first;
    // Optional: without it, a page near the end widens the window from the start.
    std::function<HitWindow(const QString& statement, HitOrder order, size_t limit)> last;
    std::function<bool(const QString& statement, qint64 id)> holds;
    std::function<std::vector<std::optional<ResultRow>>(const std::vector<qint64>& ids)> rows;
    std::function<std::optional<qint64>(const QByteArray& nativePath)> idOfPath;
    // textsOf; may be empty (no texts kept).
    std::function<std::vector<std::optional<std::string>>(const std::vector<qint64>& ids)> texts;
};

// A search's hits as the catalogue holds them: counted once, and per order
// only the window of ids the pages shown so far reach, widened (at least
// doubled) when a page lies beyond it; a page nearer the end than the start
// comes from a window of its own, kept from the end. A word found in a
// million files costs the pages looked at, not a million entries.
class CatalogHitList : public HitList
{
public:
    // Searches: the count and the first window in order.
    CatalogHitList(CatalogHits catalog, QString statement, HitOrder order);

    qsizetype count() const override { return m_count; }
    std::vector<ResultRow> rows(HitOrder order, qsizetype first, qsizetype n) const override;
    bool containsPath(const QByteArray& nativePath) const override;
    std::vector<std::optional<std::string>>
    texts(const std::vector<ResultRow>& rows) const override;

    // Enough for the first page of any page size the settings offer.
    static constexpr size_t kFirstWindow = 400;

private:
    CatalogHits m_catalog;
    QString m_statement;
    qsizetype m_count = 0;
    mutable std::mutex m_mutex;
    // The ids from the start, and from the end (the last one first).
    mutable std::map<HitOrder, std::vector<qint64>> m_windows;
    mutable std::map<HitOrder, std::vector<qint64>> m_tails;
};
