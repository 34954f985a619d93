// The calendar's views where days are full, strips are crowded and clocks
// skip an hour.
#include "organizer/EventActions.h"
#include "organizer/EventEditing.h"
#include "organizer/MonthView.h"
#include "organizer/SchedulerControl.h"
#include "organizer/TimeView.h"
#include "tests/organizer/SchedulerWindowFixture.h"

#include <QDateTimeEdit>
#include <QMouseEvent>

namespace {

// The fixture's clock time, used here as the creation time of every event `addEvent` stores.
const QDateTime kNow = kSchedulerNow;

// Builds an event from a span, caption and all-day flag and stores it through EventEditing::create
// with kNow as the time of the edit.
void addEvent(EventStore& store, const QDateTime& start, const QDateTime& finish,
              const QString& caption, bool allDay = false)
{
    CalendarEvent event;
    event.start = start;
    event.finish = finish;
    event.caption = caption;
    event.setOption(EventOption::AllDay, allDay);
    EventEditing::create(store, event, kNow);
}

// Sends a left-button press and release straight to `widget` at `at`, in the widget's own
// coordinates. With `doubleClick` it adds a double-click event and a second release, the sequence
// Qt delivers for a real double click.
void click(QWidget* widget, QPoint at, bool doubleClick = false)
{
    const auto send = [&](QEvent::Type type) {
        // The release carries no held buttons, while press and double-click carry the left one.
        // This matches what buttons() reports during a real click.
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    if (doubleClick) {
        send(QEvent::MouseButtonDblClick);
        send(QEvent::MouseButtonRelease);
    }
}

// On the day clocks skip 02:00 to 03:00, a double-clicked slot opens the editor at real times. The
// 02:00 slot opens 03:00–03:30, and 02:30 opens 03:30–04:00, each moved past the gap with its half
// hour kept. The 01:30 slot starts where it is but ends at 03:00, because 02:00 does not exist.
TEST_F(SchedulerWindowTest, SlotInTheSkippedHourOpensTheEditorAfterIt)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    auto form = start();
    form->show();
    SchedulerControl* scheduler = form->scheduler();
    // Clocks went from 02:00 to 03:00 on 31 March 2024.
    const QDate spring(2024, 3, 31);
    scheduler->GoToDate(spring, ViewMode::Day);
    auto* view = qobject_cast<TimeView*>(scheduler->activeView());
    ASSERT_NE(view, nullptr);
    // A fixed size and a scroll to midnight give the early-morning slots on-screen y positions
    // that yFor can return.
    view->resize(600, 500);
    view->scrollToHour(0);
    QDateTime start;
    QDateTime finish;
    // Reads the editor's start and finish and rejects it, so no event is stored and every case
    // meets the same empty day.
    scheduler->actions().setDialogRunner([&](QDialog& dialog) {
        start = dialog.findChild<QDateTimeEdit*>(QStringLiteral("StartEdit"))->dateTime();
        finish = dialog.findChild<QDateTimeEdit*>(QStringLiteral("FinishEdit"))->dateTime();
        return int(QDialog::Rejected);
    });
    const struct
    {
        QTime slot;
        QTime start;
        QTime finish;
    } cases[] = {
        {QTime(2, 0), QTime(3, 0), QTime(3, 30)},
        {QTime(2, 30), QTime(3, 30), QTime(4, 0)},
        {QTime(1, 30), QTime(1, 30), QTime(3, 0)},
    };
    for (const auto& test : cases) {
        // Cleared first, so a case where no editor opens fails instead of passing on the previous
        // case's values.
        start = finish = QDateTime();
        // The 5 pixels put the click inside the slot rather than on its top line.
        click(view, QPoint(view->dayColumn(0).center().x(), view->yFor(test.slot) + 5), true);
        EXPECT_EQ(start, QDateTime(spring, test.start)) << test.slot.toString().toStdString();
        EXPECT_EQ(finish, QDateTime(spring, test.finish)) << test.slot.toString().toStdString();
    }
}

// Nine 45-minute calls, one per hour from 8 to 16, overflow one month cell. Shown lines plus the
// hidden count must add up to nine. The single event on the next day must not get a marker of its
// own, so exactly one marker is expected.
TEST_F(SchedulerWindowTest, MonthViewCountsEventsThatDoNotFitAndOpensTheirDay)
{
    auto form = start();
    EventStore& store = *form->store();
    const QDate busy(2024, 3, 13);
    for (int hour = 8; hour < 17; ++hour)
        addEvent(store, QDateTime(busy, QTime(hour, 0)), QDateTime(busy, QTime(hour, 45)),
                 QStringLiteral("Call %1").arg(hour));
    addEvent(store, QDateTime(busy.addDays(1), QTime(9, 0)),
             QDateTime(busy.addDays(1), QTime(10, 0)), QStringLiteral("Quiet day"));
    form->show();
    SchedulerControl* scheduler = form->scheduler();
    scheduler->GoToDate(busy, ViewMode::Month);
    // Lets the view lay itself out before lines() and moreEvents() are read.
    QApplication::processEvents();
    auto* view = qobject_cast<MonthView*>(scheduler->activeView());
    ASSERT_NE(view, nullptr);

    int shownThatDay = 0;
    for (const auto& [rect, occurrence] : view->lines())
        shownThatDay += occurrence.start.date() == busy ? 1 : 0;
    const auto more = view->moreEvents();
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0].day, busy);
    EXPECT_GT(more[0].hidden, 0);
    EXPECT_EQ(shownThatDay + more[0].hidden, 9);
    shoot(*form, QStringLiteral("MonthViewMore"));

    // Double-clicking the marker switches to that day's view. A count of 10 means the second
    // click, landing on the day view, created nothing.
    click(view, more[0].rect.center(), true);
    EXPECT_EQ(scheduler->viewState().mode, ViewMode::Day);
    EXPECT_EQ(scheduler->viewState().date, busy);
    // The double click's second click landed on the day view: no new event.
    EXPECT_EQ(store.all().size(), 10u);
}

TEST_F(SchedulerWindowTest, AllDayStripGrowsThenScrollsAndNeverCoversTheHours)
{
    auto form = start();
    EventStore& store = *form->store();
    const QDate monday(2024, 3, 11);
    // Two 24-hour events a few hours apart: they share no moment but both
    // touch Tuesday, so the strip needs two lanes.
    addEvent(store, QDateTime(monday, QTime(12, 0)), QDateTime(monday.addDays(1), QTime(12, 0)),
             QStringLiteral("Fair"));
    addEvent(store, QDateTime(monday.addDays(1), QTime(18, 0)),
             QDateTime(monday.addDays(2), QTime(18, 0)), QStringLiteral("Trip"));
    addEvent(store, QDateTime(monday, QTime(9, 0)), QDateTime(monday, QTime(10, 0)),
             QStringLiteral("Meeting"));
    form->show();
    SchedulerControl* scheduler = form->scheduler();
    scheduler->GoToDate(monday, ViewMode::Week);
    auto* view = qobject_cast<TimeView*>(scheduler->activeView());
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();

    // Every all-day item shows within the strip or is scrolled out of it,
    // never over the hours; the timed ones start below it.
    const auto check = [&](std::size_t expectedAllDay) {
        const QRect strip = view->allDayStrip();
        std::size_t allDay = 0;
        std::size_t inside = 0;
        for (const TimeView::Item& item : view->items()) {
            if (!item.allDay) {
                EXPECT_GT(item.rect.top(), strip.bottom())
                    << item.occurrence.event.caption.toStdString();
                continue;
            }
            ++allDay;
            // Those outside are scrolled out and drawn clipped to the strip.
            if (strip.contains(item.rect))
                ++inside;
        }
        EXPECT_EQ(allDay, expectedAllDay);
        return inside;
    };
    // With only the two 24-hour events, both lanes fit.
    EXPECT_EQ(check(2), 2u);

    // Fourteen all-day events on Monday: the strip grows to a third of the
    // view, then scrolls; the last lane can be scrolled into sight.
    for (int i = 0; i < 12; ++i)
        addEvent(store, monday.startOfDay(), monday.addDays(1).startOfDay(),
                 QStringLiteral("Holiday %1").arg(i + 1), true);
    // Reload so the view picks up the events added to the store after it was shown.
    scheduler->reload();
    QApplication::processEvents();
    const std::size_t visibleLanes = check(14);
    EXPECT_LT(visibleLanes, 14u);
    // At least three lanes of 18 pixels and at most a third of the view's height, with 4 pixels of
    // slack.
    EXPECT_GE(view->allDayStrip().height(), 3 * 18);
    EXPECT_LE(view->allDayStrip().height(), view->height() / 3 + 4);
    shoot(*form, QStringLiteral("AllDayStripScrolls"));
    // An angle delta of −120 × 20 is twenty wheel notches downward, aimed at the strip's centre,
    // so as to reach its last lane.
    QWheelEvent wheel(QPointF(view->dayColumn(0).center().x(), view->allDayStrip().center().y()),
                      QPointF(), QPoint(), QPoint(0, -120 * 20), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    // The lowest bottom edge among all-day items; after the wheel it must lie inside the strip.
    const auto lastLane = [&] {
        int bottom = 0;
        for (const TimeView::Item& item : view->items())
            if (item.allDay)
                bottom = std::max(bottom, item.rect.bottom());
        return bottom;
    };
    EXPECT_LE(lastLane(), view->allDayStrip().bottom());
    check(14);
}

} // namespace
