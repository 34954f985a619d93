/*
 * Drives the scheduler window the way a user would, through its actions, buttons, and mouse and
 * keyboard events. It then checks the results in the view state, the event store, the panel's
 * labels and the reminder window. Every form comes from the fixture's start(), and modal dialogs
 * are answered by runners set on the form's actions. Time passes only through m_clock, so the
 * reminder tests move it and call check() themselves.
 */
#include "core/LFGlobals.h"
#include "organizer/CalendarPalette.h"
#include "organizer/EventActions.h"
#include "organizer/EventEditing.h"
#include "organizer/EventEditorDialog.h"
#include "organizer/OrgPanelController.h"
#include "organizer/RecurrenceDialog.h"
#include "organizer/ReminderForm.h"
#include "organizer/ReminderMonitor.h"
#include "organizer/SchedulerControl.h"
#include "organizer/ShedulerForm.h"
#include "organizer/TimeView.h"
#include "tests/organizer/SchedulerWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow = kSchedulerNow;

// Exact pixel geometry: six buttons at top 5, 23 high, each starting 6 pixels after the last one
// ends. For example, 6 + 99 + 6 = 111 and 111 + 75 + 6 = 192. The window opens in the day view.
TEST_F(SchedulerWindowTest, WindowLayoutAndViewButtons)
{
    auto form = start();
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Reminder"));
    EXPECT_EQ(form->size(), QSize(722, 476));
    const struct
    {
        const char* button;
        const char* caption;
        int left;
        int width;
    } buttons[] = {{"TimeGridViewButton", "TimeGrid View", 6, 99},
                   {"DayViewButton", "Day View", 111, 75},
                   {"WeekViewButton", "Week View", 192, 87},
                   {"WorkWeekViewButton", "Work Week View", 285, 118},
                   {"MonthViewButton", "Month View", 409, 88},
                   {"YearViewButton", "Year View", 503, 75}};
    for (const auto& expected : buttons) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(expected.button));
        ASSERT_NE(button, nullptr) << expected.button;
        EXPECT_EQ(button->text(), QString::fromLatin1(expected.caption));
        EXPECT_EQ(button->geometry(), QRect(expected.left, 5, expected.width, 23));
    }
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("CloseForm"))->text(),
              QStringLiteral("Close"));
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("TotalRefresh"))->size(), QSize(71, 28));
    EXPECT_EQ(form->scheduler()->viewState().mode, ViewMode::Day);
}

TEST_F(SchedulerWindowTest, ViewButtonsMoveToTheSelectionStartExceptYear)
{
    auto form = start();
    SchedulerControl* scheduler = form->scheduler();
    const auto run = [&](const char* action) {
        form->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    };
    // A selection made backwards, over several days.
    const QDateTime later(QDate(2024, 5, 17), QTime(15, 0));
    const QDateTime earlier(QDate(2024, 5, 14), QTime(9, 30));
    // Given later end first: the views below move to the earlier end, not to the first argument.
    scheduler->setSelection(later, earlier);

    run("acWeekView");
    EXPECT_EQ(scheduler->viewState().mode, ViewMode::Week);
    // The earlier end is a Tuesday, so the week shown starts on the Monday before it.
    EXPECT_EQ(scheduler->viewState().visibleDays().first(), QDate(2024, 5, 13));
    run("acTimeGridView");
    EXPECT_EQ(scheduler->viewState().mode, ViewMode::TimeGrid);
    EXPECT_EQ(scheduler->viewState().visibleDays(), QList<QDate>{QDate(2024, 5, 14)});
    run("acMonthView");
    EXPECT_EQ(scheduler->viewState().date, QDate(2024, 5, 14));
    scheduler->setSelection(QDateTime(QDate(2025, 1, 2), QTime(8, 0)),
                            QDateTime(QDate(2025, 1, 2), QTime(9, 0)));
    // The new selection is ignored by the year view, which keeps the date of the previous view.
    run("acYearView");
    EXPECT_EQ(scheduler->viewState().mode, ViewMode::Year);
    EXPECT_EQ(scheduler->viewState().date, QDate(2024, 5, 14));
    run("acWorkWeekView");
    EXPECT_EQ(scheduler->viewState().visibleDays().size(), 5);
    // The work week around the new selection, a Thursday, starts on the Monday before, which falls
    // in the previous year.
    EXPECT_EQ(scheduler->viewState().visibleDays().first(), QDate(2024, 12, 30));
    run("acDayView");
    EXPECT_EQ(scheduler->viewState().visibleDays(), QList<QDate>{QDate(2025, 1, 2)});

    // "Refresh" changes nothing that is shown.
    const SchedulerViewState before = scheduler->viewState();
    form->findChild<QPushButton*>(QStringLiteral("TotalRefresh"))->click();
    EXPECT_EQ(scheduler->viewState().date, before.date);
    EXPECT_EQ(scheduler->viewState().mode, before.mode);
}

TEST_F(SchedulerWindowTest, NewEventReachesThePanelFiftyMillisecondsLater)
{
    auto form = start();
    form->showAt(kNow);
    SchedulerControl* scheduler = form->scheduler();
    EXPECT_TRUE(label(1)->text().isEmpty());
    // A one-hour selection a day ahead, which newEventFromSelection turns into the new event's
    // span.
    scheduler->setSelection(kNow.addDays(1), kNow.addDays(1).addSecs(3600));
    scheduler->actions().setDialogRunner(fillEditor(QStringLiteral("Dentist"), false, 15));
    scheduler->actions().newEventFromSelection();

    // Saving the event starts the panel's refresh timer at 50 ms rather than updating the labels
    // at once. waitUntil then polls until the first label fills.
    QTimer* orgTimer = form->panel()->refreshTimer();
    EXPECT_TRUE(orgTimer->isActive());
    EXPECT_EQ(orgTimer->interval(), 50);
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !label(1)->text().isEmpty(); }));
    // The label holds character 0x00B0, a space, the caption, a full stop and CRLF.
    EXPECT_EQ(label(1)->text(), QString(QChar(0x00B0)) + QStringLiteral(" Dentist.\r\n"));
    EXPECT_TRUE(form->isVisible());
}

// A weekly event with a 15-minute reminder. The test first checks that every view shows next
// week's occurrence. It then moves the fake clock through the reminder, a 10-minute snooze and a
// dismissal, and finally turns the setting off.
TEST_F(SchedulerWindowTest, WeeklyEventWithReminderPopsUpWhenDueAndSnoozesAndDismisses)
{
    auto form = start();
    SchedulerControl* scheduler = form->scheduler();
    // Tuesday 12 March 2024, 09:00 to 10:00, every week, reminder 15 minutes before.
    const QDateTime tuesday(QDate(2024, 3, 12), QTime(9, 0));
    scheduler->actions().setDialogRunner(fillEditor(QStringLiteral("Team meeting"), true, 15));
    scheduler->actions().newEvent(tuesday, tuesday.addSecs(3600), false);
    ReminderMonitor* monitor = form->reminders();

    // Every view shows it.
    for (const char* action : {"acDayView", "acWorkWeekView", "acWeekView", "acMonthView",
                               "acTimeGridView", "acYearView"}) {
        // Selects the second week's occurrence, so each view has to show a repeat rather than the
        // first instance.
        scheduler->setSelection(tuesday.addDays(7), tuesday.addDays(7).addSecs(1800));
        form->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        const QList<QDate> days = scheduler->viewState().visibleDays();
        // From midnight of the first visible day to midnight after the last, so the whole last day
        // is included.
        const auto shown = scheduler->occurrences(QDateTime(days.first(), QTime(0, 0)),
                                                  QDateTime(days.last().addDays(1), QTime(0, 0)));
        EXPECT_FALSE(shown.empty()) << action;
    }

    // At the start time, Monday 10:00, nothing is due; the window may not exist yet, so null
    // counts as hidden.
    monitor->check();
    EXPECT_TRUE(monitor->window() == nullptr || !monitor->window()->isVisible());

    // Fifteen minutes before the start, the reminder's lead time.
    m_clock.set(tuesday.addSecs(-15 * 60));
    monitor->check();
    ASSERT_NE(monitor->window(), nullptr);
    EXPECT_TRUE(monitor->window()->isVisible());
    ASSERT_EQ(monitor->window()->list()->topLevelItemCount(), 1);
    EXPECT_EQ(monitor->window()->list()->topLevelItem(0)->text(0), QStringLiteral("Team meeting"));

    // Snooze for 10 minutes: gone, and back 10 minutes later.
    auto* snoozeTime = monitor->window()->findChild<QComboBox*>(QStringLiteral("SnoozeTime"));
    snoozeTime->setCurrentIndex(snoozeTime->findData(10));
    monitor->window()->findChild<QPushButton*>(QStringLiteral("Snooze"))->click();
    EXPECT_FALSE(monitor->window()->isVisible());
    // Nine minutes is one short of the snooze; the next minute reaches it exactly.
    m_clock.advanceSecs(9 * 60);
    monitor->check();
    EXPECT_FALSE(monitor->window()->isVisible());
    m_clock.advanceSecs(60);
    monitor->check();
    EXPECT_TRUE(monitor->window()->isVisible());

    // Dismissed: never again for this week, next week's occurrence reminds again.
    monitor->window()->findChild<QPushButton*>(QStringLiteral("Dismiss"))->click();
    EXPECT_FALSE(monitor->window()->isVisible());
    // Three days on, the dismissed occurrence stays quiet; next week's one, 15 minutes before its
    // start, pops up.
    m_clock.advanceSecs(3 * 24 * 3600);
    monitor->check();
    EXPECT_FALSE(monitor->window()->isVisible());
    m_clock.set(tuesday.addDays(7).addSecs(-15 * 60));
    monitor->check();
    EXPECT_TRUE(monitor->window()->isVisible());
    shoot(*monitor->window(), QStringLiteral("reminder"));

    // With the setting off, nothing pops up from the next refresh on.
    m_globals.ReminderEnable = false;
    // The panel refresh alone hides the window once the setting is off, and a later check() does
    // not bring it back.
    form->panel()->OrgTimerTimer();
    EXPECT_FALSE(monitor->window()->isVisible());
    monitor->check();
    EXPECT_FALSE(monitor->window()->isVisible());
}

TEST_F(SchedulerWindowTest, RemindersMissedWhileNotRunningShowAtStart)
{
    {
        // Opens the fixture's database file directly in an inner scope, so this store is gone
        // before the form opens the same file. The event began an hour ago, ends in an hour, and
        // was created a day earlier with its reminder on.
        EventStore store = EventStore::openFile(m_folder.filePath("Organaizer.db"));
        CalendarEvent event;
        event.caption = QStringLiteral("Call the bank");
        event.start = kNow.addSecs(-3600);
        event.finish = kNow.addSecs(3600);
        event.setOption(EventOption::ReminderOn, true);
        EventEditing::create(store, event, kNow.addDays(-1));
    }
    auto form = start();
    ReminderMonitor* monitor = form->reminders();
    ASSERT_NE(monitor->window(), nullptr);
    EXPECT_TRUE(monitor->window()->isVisible());
    EXPECT_EQ(monitor->window()->list()->topLevelItem(0)->text(0), QStringLiteral("Call the bank"));
    monitor->dismissAll();
    EXPECT_FALSE(monitor->window()->isVisible());

    // A dismissed reminder stays dismissed at the next start.
    form.reset();
    auto again = start();
    EXPECT_TRUE(again->reminders()->window() == nullptr ||
                !again->reminders()->window()->isVisible());
}

// A daily series of five one-hour occurrences from Monday 09:00. The test drags, resizes and
// deletes single occurrences, then deletes the series.
TEST_F(SchedulerWindowTest, DragMovesAndResizesOccurrencesAndDeleteKeyRemovesOne)
{
    auto form = start();
    form->show();
    SchedulerControl* scheduler = form->scheduler();
    const QDateTime monday(QDate(2024, 3, 11), QTime(9, 0));
    CalendarEvent series;
    series.caption = QStringLiteral("Standup");
    series.start = monday;
    series.finish = monday.addSecs(3600);
    series.recurrenceInfo = QStringLiteral("FREQ=DAILY;COUNT=5");
    const qint64 id = EventEditing::create(*form->store(), series, kNow);
    scheduler->GoToDate(monday.date(), ViewMode::Day);
    auto* view = qobject_cast<TimeView*>(scheduler->activeView());
    ASSERT_NE(view, nullptr);
    view->resize(600, 400);
    // A fixed size, scrolled to 08:00, so the 09:00 item is on screen and itemRect finds it.
    view->scrollToHour(8);
    const auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    // Press, a move to the midpoint, a move to the target and release make up one drag.
    const auto drag = [&](QPoint from, QPoint to) {
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, (from + to) / 2);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
    };
    const auto itemRect = [&] {
        const auto items = view->items();
        return items.empty() ? QRect() : items.front().rect;
    };

    // Dragged down by an hour: only this occurrence moves.
    QRect rect = itemRect();
    ASSERT_TRUE(rect.isValid());
    // One hour's height down moves only the first occurrence, to 10:00–11:00, and marks it as a
    // changed occurrence. Tuesday's stays at 09:00.
    drag(rect.center(), rect.center() + QPoint(0, TimeView::kHourHeight));
    EXPECT_EQ(form->panel()->refreshTimer()->interval(), 50);
    // From midnight Monday to Saturday 09:00, a range that holds all five occurrences.
    auto shown = scheduler->occurrences(monday.addSecs(-9 * 3600), monday.addDays(5));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].start, monday.addSecs(3600));
    EXPECT_EQ(shown[0].event.type, EventType::ChangedOccurrence);
    EXPECT_EQ(shown[1].start, monday.addDays(1));

    // Its lower edge dragged down by half an hour.
    rect = itemRect();
    // Grabbing one pixel above the item's lower edge and moving half an hour's height extends its
    // finish from 11:00 to 11:30.
    drag(QPoint(rect.center().x(), rect.bottom() - 1),
         QPoint(rect.center().x(), rect.bottom() - 1 + TimeView::kHourHeight / 2));
    shown = scheduler->occurrences(monday.addSecs(-9 * 3600), monday.addDays(5));
    EXPECT_EQ(shown[0].finish, monday.addSecs(2 * 3600 + 1800));

    // Selected next day's occurrence, Delete, "this occurrence only".
    scheduler->GoToDate(monday.date().addDays(1));
    rect = itemRect();
    send(QEvent::MouseButtonPress, rect.center());
    send(QEvent::MouseButtonRelease, rect.center());
    // Answering true deletes this occurrence only, as the test's comment puts it. Four then
    // remain, and the second one shown is Wednesday's.
    scheduler->actions().setSeriesQuestion(
        [](const QString&) { return std::optional<bool>(true); });
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Delete goes to the scheduler widget itself, which acts on the occurrence the click selected.
    QApplication::sendEvent(scheduler, &del);
    shown = scheduler->occurrences(monday.addSecs(-9 * 3600), monday.addDays(5));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].start, monday.addDays(2));

    // Deleting the series takes its changed and deleted occurrences with it.
    scheduler->actions().setSeriesQuestion(
        [](const QString&) { return std::optional<bool>(false); });
    scheduler->actions().deleteOccurrence(shown[1]);
    EXPECT_TRUE(form->store()->all().empty());
    EXPECT_FALSE(form->store()->find(id).has_value());
}

// Each view shows the week's events where they belong: the time views draw
// every event of their days in its own colour, overlapping ones side by side.
// The pictures (LF_SCREENSHOT_DIR) show the look.
TEST_F(SchedulerWindowTest, EachViewShowsItsEvents)
{
    auto form = start();
    EventStore& store = *form->store();
    const QDate monday(2024, 3, 11);
    // For an all-day event, `to` is ignored and the finish becomes the next midnight.
    const auto add = [&](QDate day, QTime from, QTime to, const char* caption, int color = 0,
                         const char* rule = "", bool allDay = false) {
        CalendarEvent event;
        event.start = QDateTime(day, from);
        event.finish = allDay ? QDateTime(day.addDays(1), QTime(0, 0)) : QDateTime(day, to);
        event.caption = QString::fromUtf8(caption);
        event.labelColor = color;
        event.recurrenceInfo = QString::fromLatin1(rule);
        event.setOption(EventOption::AllDay, allDay);
        EventEditing::create(store, event, kNow);
    };
    // Meets Monday and Wednesday, hence twice in `week`. Together with the next two, it makes
    // three overlapping events on Monday that must sit side by side.
    add(monday, QTime(9, 0), QTime(10, 0), "Team meeting", 0, "FREQ=WEEKLY;BYDAY=MO,WE");
    add(monday, QTime(9, 30), QTime(11, 0), "Budget review", 0xa6c8f4);
    add(monday, QTime(10, 0), QTime(10, 30), "Call Bob", 0xf4a6a6);
    add(monday.addDays(1), QTime(13, 0), QTime(14, 30), "Lunch with Ann", 0xb8e6a6);
    add(monday.addDays(2), QTime(0, 0), QTime(0, 0), "Conference", 0xf4e3a6, "", true);
    add(monday.addDays(4), QTime(16, 0), QTime(17, 0), "Dentist");
    // Eighteen days on, outside the week, so only the month view lists it.
    add(monday.addDays(18), QTime(8, 0), QTime(8, 30), "Car service");
    // Id 3 is taken to be the third event added here. Its message is saved through
    // EventEditing::save.
    CalendarEvent withMessage = *store.find(3);
    withMessage.message = QStringLiteral("Bring the report");
    EventEditing::save(store, withMessage, kNow);
    form->panel()->OrgTimerTimer();
    m_panel.resize(217, 133);
    form->show();
    // Tall enough for the whole day: every event in sight.
    form->resize(900, 1200);
    SchedulerControl* scheduler = form->scheduler();
    // A selection on Monday, so each view action lands on a span that contains Monday.
    scheduler->setSelection(QDateTime(monday, QTime(11, 0)), QDateTime(monday, QTime(12, 0)));

    const QStringList week = {"Team meeting", "Budget review", "Call Bob", "Lunch with Ann",
                              "Conference",   "Team meeting",  "Dentist"};
    const struct
    {
        const char* action;
        ViewMode mode;
        QStringList shown;
    } views[] = {
        {"acDayView", ViewMode::Day, {"Team meeting", "Budget review", "Call Bob"}},
        {"acWorkWeekView", ViewMode::WorkWeek, week},
        {"acWeekView", ViewMode::Week, week},
        {"acMonthView", ViewMode::Month, week + QStringList{"Team meeting", "Car service"}},
        {"acTimeGridView", ViewMode::TimeGrid, {}},
        {"acYearView", ViewMode::Year, {}},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.action);
        form->findChild<QAction*>(QString::fromLatin1(view.action))->trigger();
        QApplication::processEvents();
        shoot(*form, QString::fromLatin1(view.action).mid(2));
        EXPECT_EQ(scheduler->viewState().mode, view.mode);
        EXPECT_FALSE(scheduler->title().isEmpty());
        ASSERT_TRUE(scheduler->viewState().visibleDays().contains(monday));
        // The time-grid and year views have empty lists; for them only the mode, the title and
        // Monday's presence are checked.
        if (view.shown.isEmpty())
            continue;
        QStringList shown;
        for (const Occurrence& occurrence :
             scheduler->occurrences(scheduler->shownFrom(), scheduler->shownTo()))
            shown << occurrence.event.caption;
        // Month views show the weeks around the month: the later Wednesday
        // meetings too.
        if (view.mode == ViewMode::Month) {
            for (const QString& caption : view.shown)
                EXPECT_TRUE(shown.contains(caption)) << caption.toStdString();
            continue;
        }
        QStringList expected = view.shown;
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);

        auto* timeView = qobject_cast<TimeView*>(scheduler->activeView());
        ASSERT_NE(timeView, nullptr);
        const QImage picture = timeView->grab().toImage();
        QStringList drawn;
        std::vector<QRect> timed;
        for (const TimeView::Item& item : timeView->items()) {
            drawn << item.occurrence.event.caption;
            // Inside the border, right of the text's clip.
            const QPoint inside(item.rect.right() - 1, item.rect.center().y());
            EXPECT_EQ(picture.pixelColor(inside),
                      CalendarPalette::eventFill(item.occurrence.event.labelColor))
                << item.occurrence.event.caption.toStdString();
            // Each timed item is checked against those placed before it; all-day items are left
            // out of this check.
            for (const QRect& other : timed)
                EXPECT_FALSE(!item.allDay && other.intersects(item.rect))
                    << item.occurrence.event.caption.toStdString() << " covers another event";
            if (!item.allDay)
                timed.push_back(item.rect);
        }
        drawn.sort();
        EXPECT_EQ(drawn, expected);
    }
    // The editor and the recurrence dialog are opened only for their pictures; id 1 is the first
    // event added, the Monday and Wednesday meeting.
    EventEditorDialog editor(*store.find(1), true);
    editor.show();
    shoot(editor, QStringLiteral("EventEditor"));
    RecurrenceDialog recurrence(
        *RecurrenceRule::fromRRule(QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE")), true);
    recurrence.show();
    shoot(recurrence, QStringLiteral("Recurrence"));
    shoot(m_panel, QStringLiteral("OrgPanel"));
}

} // namespace
