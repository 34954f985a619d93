#pragma once

#include "search/HitList.h"

#include <map>
#include <mutex>

// Hits as whole rows in memory, best first: what a statement runner answers
// (small catalogues, tests). Each order is sorted once, when first asked
// for, equal keys keeping the relevance order.
class KeptRows : public HitList
{
public:
    explicit KeptRows(std::vector<ResultRow> bestFirst) : m_rows(std::move(bestFirst)) {}

    qsizetype count() const override { return static_cast<qsizetype>(m_rows.size()); }
    std::vector<ResultRow> rows(HitOrder order, qsizetype first, qsizetype n) const override;
    bool containsPath(const QByteArray& nativePath) const override;

private:
    const std::vector<size_t>& positions(HitOrder order) const;

    const std::vector<ResultRow> m_rows;
    mutable std::mutex m_mutex;
    mutable std::map<HitOrder, std::vector<size_t>> m_orders;
};
