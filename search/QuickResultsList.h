#pragma once

#include "search/QuickMatch.h"

#include <QFrame>
#include <QIcon>

#include <vector>

// The list that drops below the search panel while typing: up to 8 files,
// each with its type's icon, its name (the matched letters in bold) and its
// folder, and a last entry "All results…". It never takes the keyboard: the
// search field keeps it and moves the selection here.
class QuickResultsList : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kFileRowHeight = 34;
    static constexpr int kAllResultsRowHeight = 24;

    explicit QuickResultsList(QWidget* parent);

    // Shows hits below the point of the parent given, as wide as width.
    void showHits(const std::vector<QuickHit>& hits, const QPoint& at, int width);
    const std::vector<QuickHit>& hits() const { return m_hits; }
    // -1: none; 0 to hits().size() - 1 a file; hits().size() "All results…".
    int selection() const { return m_selection; }
    // Down from none selects the first row; the selection stops at either end.
    void moveSelection(int step);
    bool allResultsSelected() const { return m_selection == static_cast<int>(m_hits.size()); }
    // Where row is drawn, in the list's own coordinates.
    QRect rowRect(int row) const;

    // The icon of the file type a name tells, from the desktop's icon theme.
    static QIcon iconFor(const QString& fileName);

signals:
    void fileChosen(const QByteArray& path);
    void allResultsChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rowAt(const QPoint& point) const;
    void paintFile(QPainter& painter, const QuickHit& hit, const QRect& rect, bool selected) const;

    std::vector<QuickHit> m_hits;
    int m_selection = -1;
    int m_hovered = -1;
};
