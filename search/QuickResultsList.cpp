/*
 * Draws the drop-down of quick hits as a frame of fixed-height file rows followed by one "All
 * results…" row, and turns mouse actions on it into signals. showHits sizes and shows the frame
 * for the hits. rowRect and rowAt map between row numbers and geometry. paintEvent draws each row,
 * using paintFile for files, and highlights rows by the selection and hover indices, which each
 * showHits resets. iconFor resolves file icons through a per-type cache shared by all calls.
 */
#include "search/QuickResultsList.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Pixel gap before the icon, between the icon and the text, and at the row's right end.
constexpr int kMargin = 6;
constexpr int kIconSize = 20;

// Returns a copy of the given font with its pixel size and weight set; the widget's own font is
// unchanged.
QFont sized(QFont font, int pixels, bool bold = false)
{
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QuickResultsList::QuickResultsList(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("QuickResults"));
    setAccessibleName(QStringLiteral("Files found"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::PointingHandCursor);
    hide();
}

QIcon QuickResultsList::iconFor(const QString& fileName)
{
    // A function-local static, shared by every call and every list and keyed by MIME type name, so
    // all files of one type cost one theme lookup.
    static QHash<QString, QIcon> cache;
    // MatchExtension decides by the name alone, without opening the file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    const auto known = cache.constFind(type.name());
    if (known != cache.constEnd())
        return *known;
    // Fallbacks in order: the type's own icon, then its generic icon, then a plain text icon.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    // No theme at all: the style's own file picture.
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // The style's fallback is cached too, so a type with no theme icon is not looked up again.
    cache.insert(type.name(), icon);
    return icon;
}

void QuickResultsList::showHits(const std::vector<QuickHit>& hits, const QPoint& at, int width)
{
    m_hits = hits;
    m_selection = -1;
    m_hovered = -1;
    // Height example: 3 hits with a frame width of 1 give 3*34 + 24 + 2 = 128 pixels.
    const int frame = 2 * frameWidth();
    setGeometry(at.x(), at.y(), width,
                static_cast<int>(m_hits.size()) * kFileRowHeight + kAllResultsRowHeight + frame);
    // raise keeps the list above its sibling widgets in the window it floats over.
    raise();
    show();
    update();
}

void QuickResultsList::moveSelection(int step)
{
    const int last = static_cast<int>(m_hits.size());
    // Example with 3 hits, where 3 is the All results row. From none, Down gives 0 and Up gives 3.
    // From 2, a step of +5 stops at 3, and from 0 a step of -1 stays at 0.
    m_selection = m_selection < 0 ? (step > 0 ? 0 : last) : std::clamp(m_selection + step, 0, last);
    update();
}

QRect QuickResultsList::rowRect(int row) const
{
    const QRect inside = contentsRect();
    const int top = inside.top() + row * kFileRowHeight;
    // Rows below the hit count are file rows. The row at the count is the shorter All results row,
    // placed after all file rows.
    const int height =
        row < static_cast<int>(m_hits.size()) ? kFileRowHeight : kAllResultsRowHeight;
    return {inside.left(), top, inside.width(), height};
}

int QuickResultsList::rowAt(const QPoint& point) const
{
    // Checks count+1 rows so the All results row is hit-tested too. A point on the frame border
    // returns -1.
    for (int row = 0; row <= static_cast<int>(m_hits.size()); ++row)
        if (rowRect(row).contains(point))
            return row;
    return -1;
}

void QuickResultsList::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const int count = static_cast<int>(m_hits.size());
    // The row at count is the All results entry, drawn even when there are no hits.
    for (int row = 0; row <= count; ++row) {
        const QRect rect = rowRect(row);
        const bool selected = row == m_selection;
        if (selected)
            painter.fillRect(rect, palette().highlight());
        else if (row == m_hovered)
            painter.fillRect(rect, palette().alternateBase());
        if (row < count) {
            paintFile(painter, m_hits[static_cast<size_t>(row)], rect, selected);
            continue;
        }
        // The separator above the entry uses the mid colour when file rows are above it, and the
        // background colour, so it does not show, when the entry is the only row.
        painter.setPen(rect.top() > contentsRect().top() ? palette().mid().color()
                                                         : palette().base().color());
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.setFont(sized(font(), 12));
        painter.setPen(selected ? palette().highlightedText().color() : palette().link().color());
        // The label starts where a file name would, past the icon column.
        painter.drawText(rect.adjusted(kMargin + kIconSize + kMargin, 0, -kMargin, 0),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         count == 0 ? QStringLiteral("No files found · All results…")
                                    : QStringLiteral("All results…"));
    }
}

void QuickResultsList::paintFile(QPainter& painter, const QuickHit& hit, const QRect& rect,
                                 bool selected) const
{
    const QRect iconRect(rect.left() + kMargin, rect.top() + (rect.height() - kIconSize) / 2,
                         kIconSize, kIconSize);
    iconFor(hit.name).paint(&painter, iconRect);
    const int left = iconRect.right() + 1 + kMargin;
    const int right = rect.right() - kMargin;
    const QColor text = selected ? palette().highlightedText().color() : palette().text().color();

    // The name in runs, the matched letters in bold and in the link colour
    // (underlined on the selection), so that they stand out even where the
    // face has no bold; cut with an ellipsis where the row ends.
    const QFont plain = sized(font(), 12);
    QFont marked = sized(font(), 12, true);
    marked.setUnderline(selected);
    const QColor markColour = selected ? text : palette().link().color();
    int x = left;
    // The name's baseline sits 15 pixels below the row top, and the folder line starts 18 pixels
    // down, keeping the two lines apart in a 34-pixel row.
    const int baseline = rect.top() + 15;
    const auto drawRun = [&](const QString& run, const QFont& runFont, const QColor& colour) {
        if (run.isEmpty() || x > right)
            return;
        const QFontMetrics metrics(runFont);
        const int room = right - x;
        // A run is elided only when it does not fit the room left.
        const QString shown = metrics.horizontalAdvance(run) <= room
                                  ? run
                                  : metrics.elidedText(run, Qt::ElideRight, room);
        painter.setFont(runFont);
        painter.setPen(colour);
        painter.drawText(x, baseline, shown);
        // After an elided run, x moves past right, so later drawRun calls draw nothing on this
        // row.
        x += shown == run ? metrics.horizontalAdvance(run) : room + 1;
    };
    int at = 0;
    for (const auto& [start, length] : hit.marks) {
        // Skips a mark that overlaps the previous one (two typed words can share a start) or that
        // starts past the name, so no character is drawn twice.
        if (start < at || start >= hit.name.size())
            continue;
        drawRun(hit.name.mid(at, start - at), plain, text);
        drawRun(hit.name.mid(start, length), marked, markColour);
        at = start + length;
    }
    drawRun(hit.name.mid(at), plain, text);

    const QFont small = sized(font(), 10);
    painter.setFont(small);
    QColor folder = text;
    // The folder text is the name colour made translucent, less so on the selection.
    folder.setAlphaF(selected ? 0.85F : 0.6F);
    painter.setPen(folder);
    // The folder is elided in the middle, so its start and its last folder both stay visible.
    painter.drawText(QRect(left, rect.top() + 18, right - left, 14), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(small).elidedText(hit.folder, Qt::ElideMiddle, right - left));
}

void QuickResultsList::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    // Repaints only when the hovered row changes, although mouse tracking reports every move.
    if (row != m_hovered) {
        m_hovered = row;
        update();
    }
}

void QuickResultsList::leaveEvent(QEvent*)
{
    // Leaving the widget clears the hover highlight.
    m_hovered = -1;
    update();
}

void QuickResultsList::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on the release of the left button only.
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    // The row at the hit count is the All results entry.
    if (row < static_cast<int>(m_hits.size()))
        emit fileChosen(m_hits[static_cast<size_t>(row)].path);
    else
        emit allResultsChosen();
}
