/*
 * A word-wrapped, plain-text label that paints its own text: it fits as many whole lines as its
 * height holds and ends the last one with an ellipsis when text is left over, and it aligns lines
 * to the right for right-to-left layouts. Built clickable, it shows a hand cursor and emits
 * clicked on a left-button release inside it while enabled.
 */
#include "feeds/FeedLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

FeedLabel::FeedLabel(const QString& name, QRect geometry, QWidget* parent, bool clickable)
    : QLabel(parent), m_clickable(clickable)
{
    setObjectName(name);
    setGeometry(geometry);
    setWordWrap(true);
    // Feed texts are shown as written, never interpreted as markup.
    setTextFormat(Qt::PlainText);
    if (clickable)
        setCursor(Qt::PointingHandCursor);
}

void FeedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    // The line count is the contents height divided by the line spacing, at least one: 50 px high
    // with 16 px spacing gives 3 lines, and a 10 px label still gets 1.
    const int lines = qMax(1, contentsRect().height() / metrics.lineSpacing());
    const QString text = this->text();

    // Right-to-left texts (Arabic, Persian...) start at the right edge.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    painter.setLayoutDirection(layoutDirection());
    const auto drawLine = [&](int y, const QString& shown) {
        // right() is the last pixel column inside the contents, hence the +1, so a right-to-left
        // line ends exactly at the edge.
        const int x = rightToLeft ? contentsRect().right() + 1 - metrics.horizontalAdvance(shown)
                                  : contentsRect().left();
        painter.drawText(QPoint(x, y + metrics.ascent()), shown);
    };

    QTextLayout layout(text, font());
    QTextOption option;
    // Breaking inside words as well keeps a long word without spaces within width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    int y = contentsRect().top();
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = n == lines - 1;
        const QString rest = text.mid(line.textStart());
        // On the last line that fits, when the layout line ends before the text does, the whole
        // remainder is elided instead; simplified() turns its line breaks and runs of spaces into
        // single spaces first.
        if (last && line.textStart() + line.textLength() < text.size()) {
            // The remainder does not fit: end this line with an ellipsis.
            drawLine(y, metrics.elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        // trimmed() drops the spaces a wrap leaves at the line ends.
        drawLine(y, text.mid(line.textStart(), line.textLength()).trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

void FeedLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Requiring the release point inside rect() lets a press dragged off the label cancel the
    // click.
    if (m_clickable && isEnabled() && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        emit clicked();
}
