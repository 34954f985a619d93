/*
 * Builds the time, weekday and date labels on the given panel and starts a one-second timer whose
 * tick rewrites all three from the injected clock. The panel owns the labels and this object, so
 * they all go with it. The clock is held by reference and must outlive the panel. Until the first
 * tick, one second after construction, the labels show sample text.
 */
#include "shell/ClockPanel.h"

#include "platform/Clock.h"

#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace {

// Parented to the panel, which deletes it; the object name lets styles and lookups find it.
QLabel* addLabel(QWidget* panel, const char* name, QRect geometry, const QString& text)
{
    auto* label = new QLabel(text, panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

} // namespace

ClockPanel::ClockPanel(QWidget* panel, const Clock& clock)
    : QObject(panel), m_clock(clock),
      m_timeLabel(addLabel(panel, "TimeLabel", QRect(29, 21, 72, 36), QStringLiteral("00:00"))),
      m_dayOfWeek(
          addLabel(panel, "DayOfWeek", QRect(107, 29, 100, 13), QStringLiteral("Saturday"))),
      m_date(addLabel(panel, "LDate", QRect(107, 40, 100, 13), QStringLiteral("January 01 2007"))),
      m_clockTimer(new QTimer(this))
{
    m_timeLabel->setStyleSheet(QStringLiteral("color: rgb(47, 91, 162);"));
    QFont timeFont(QStringLiteral("Century Gothic"));
    timeFont.setPixelSize(29);
    timeFont.setBold(true);
    m_timeLabel->setFont(timeFont);
    QFont smallFont(QStringLiteral("FuturaFuturisC"));
    smallFont.setPixelSize(11);
    for (QLabel* label : {m_dayOfWeek, m_date}) {
        label->setFont(smallFont);
        label->setStyleSheet(QStringLiteral("color: rgb(87, 87, 87);"));
    }

    m_clockTimer->setObjectName(QStringLiteral("ClockTimer"));
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &ClockPanel::ClockTimerTimer);
    m_clockTimer->start();
}

// The format depends on the label's current text: "12:34" makes the next tick write "12 34", and
// the one after writes the colon again. Starting from "00:00", the first tick shows no colon.
void ClockPanel::ClockTimerTimer()
{
    // The colon shows on every second tick; the blink phase lives in the label.
    const QLocale locale = QLocale::system();
    const QString format = m_timeLabel->text().contains(QLatin1Char(':')) ? QStringLiteral("HH mm")
                                                                          : QStringLiteral("HH:mm");
    const QDateTime now = m_clock.now();
    m_timeLabel->setText(locale.toString(now.time(), format));
    m_dayOfWeek->setText(locale.toString(now.date(), QStringLiteral("dddd")));
    m_date->setText(locale.toString(now.date(), QStringLiteral("MMMM dd yyyy")));
}
