/*
 * Checks the organizer's calendar logic without widgets: RRULE parsing and expansion, wall-clock
 * times across daylight saving changes, busy days of the mini month, lanes for overlapping events
 * in a day column, and view switching by action tag. It also checks how reminders and series edits
 * behave in an in-memory EventStore. All dates are 2024 local times built by at. ReminderLogicTest
 * creates events through EventEditing::create with a fixed creation time. SeriesEditTest adds
 * readable lists of the shown occurrences and a series save that first checks how many exception
 * rows it would drop.
 */
#include "organizer/DayColumnLayout.h"
#include "organizer/EventEditing.h"
#include "organizer/MiniMonth.h"
#include "organizer/Occurrences.h"
#include "organizer/RecurrenceRule.h"
#include "organizer/Reminders.h"
#include "organizer/SchedulerViewState.h"
#include "tests/organizer/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Local time in 2024; under a ScopedTimeZone the time is read in that zone.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

// Each accepted rule writes back the very same text, with its parts in the same order. The
// rejected ones include an empty rule, a rule without FREQ, unknown frequencies and weekdays, a
// zero interval, a month day past 31 and a BYHOUR part.
TEST(RecurrenceRuleTest, RRuleTextRoundTripsAndRejectsWhatItCannotShow)
{
    for (const char* text :
         {"FREQ=DAILY", "FREQ=DAILY;INTERVAL=3;COUNT=10", "FREQ=WEEKLY;BYDAY=MO,WE,FR",
          "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;UNTIL=20241231T235959", "FREQ=MONTHLY;BYMONTHDAY=31",
          "FREQ=MONTHLY;BYDAY=-1FR;COUNT=5", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=11",
          "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH"}) {
        const auto rule = RecurrenceRule::fromRRule(QString::fromLatin1(text));
        ASSERT_TRUE(rule.has_value()) << text;
        EXPECT_EQ(rule->toRRule(), QString::fromLatin1(text));
    }
    for (const char* text :
         {"", "garbage", "FREQ=SECONDLY", "FREQ=WEEKLY;BYDAY=XX", "FREQ=DAILY;INTERVAL=0",
          "FREQ=MONTHLY;BYMONTHDAY=40", "FREQ=DAILY;BYHOUR=1,2,3", "INTERVAL=2"})
        EXPECT_FALSE(RecurrenceRule::fromRRule(QString::fromLatin1(text)).has_value()) << text;
}

// expected is the full list of starts. Every case ends by COUNT or UNTIL before the ten-start
// limit below.
struct ExpansionCase
{
    const char* rule;
    QDateTime start;
    std::vector<QDateTime> expected;
};

TEST(RecurrenceRuleTest, ExpandsWeekdaysMonthdaysAndEnds)
{
    // 12 March 2024 is a Tuesday, so TU,TH gives 12, 14, 19 and 21 March. The last Fridays are 26
    // January, 23 February and 29 March. 2024 is a leap year, so ten days after 25 February is 6
    // March.
    const ExpansionCase cases[] = {
        {"FREQ=WEEKLY;BYDAY=TU,TH;COUNT=4",
         at(3, 12, 9),
         {at(3, 12, 9), at(3, 14, 9), at(3, 19, 9), at(3, 21, 9)}},
        {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=3",
         at(1, 26, 17),
         {at(1, 26, 17), at(2, 23, 17), at(3, 29, 17)}},
        {"FREQ=MONTHLY;BYDAY=2MO;UNTIL=20240331T235959",
         at(1, 8, 8),
         {at(1, 8, 8), at(2, 12, 8), at(3, 11, 8)}},
        // Months without a 31st are skipped, never moved.
        {"FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3",
         at(1, 31, 12),
         {at(1, 31, 12), at(3, 31, 12), at(5, 31, 12)}},
        {"FREQ=DAILY;INTERVAL=10;COUNT=3", at(2, 25, 7), {at(2, 25, 7), at(3, 6, 7), at(3, 16, 7)}},
        // A numbered day where only monthly and yearly rules may have one
        // is the plain weekday, never days out of order or left out.
        {"FREQ=WEEKLY;BYDAY=3MO,WE;COUNT=4",
         at(3, 11, 9),
         {at(3, 11, 9), at(3, 13, 9), at(3, 18, 9), at(3, 20, 9)}},
        {"FREQ=DAILY;BYDAY=2TU,FR;COUNT=3",
         at(3, 12, 9),
         {at(3, 12, 9), at(3, 15, 9), at(3, 19, 9)}},
    };
    for (const ExpansionCase& test : cases) {
        std::vector<QDateTime> starts;
        EXPECT_TRUE(forEachOccurrence(QString::fromLatin1(test.rule), test.start,
                                      [&](int, const QDateTime& s) {
                                          starts.push_back(s);
                                          // Returning false stops the expansion, so a rule without
                                          // an end cannot run on forever.
                                          return starts.size() < 10;
                                      }));
        EXPECT_EQ(starts, test.expected) << test.rule;
    }
    // An unsupported frequency makes forEachOccurrence return false.
    EXPECT_FALSE(forEachOccurrence(QStringLiteral("FREQ=MINUTELY"), at(1, 1, 0),
                                   [](int, const QDateTime&) { return true; }));
}

TEST(RecurrenceRuleTest, WallClockTimeHoldsAcrossDaylightSavingChange)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    // Clocks in Berlin went from 02:00 to 03:00 on 31 March 2024.
    ASSERT_EQ(at(3, 31, 1).secsTo(at(3, 31, 3)), 3600) << "time zone not in effect";

    // Five daily occurrences from 29 March have indices 0 to 4. Index 3 (1 April) is moved to
    // 14:00 and index 4 (2 April) is deleted, which leaves four.
    CalendarEvent series;
    series.id = 7;
    series.type = EventType::Series;
    series.start = at(3, 29, 9);
    series.finish = at(3, 29, 10);
    series.recurrenceInfo = QStringLiteral("FREQ=DAILY;COUNT=5");
    CalendarEvent moved;
    moved.type = EventType::ChangedOccurrence;
    moved.parentId = 7;
    moved.originalStart = at(4, 1, 9);
    moved.recurrenceIndex = 3;
    moved.start = at(4, 1, 14);
    moved.finish = at(4, 1, 15);
    // Copied from moved, so it keeps parentId 7.
    CalendarEvent deleted = moved;
    deleted.type = EventType::DeletedOccurrence;
    deleted.originalStart = at(4, 2, 9);
    deleted.recurrenceIndex = 4;
    deleted.start = at(4, 2, 9);
    const auto occurrences =
        occurrencesBetween({series, moved, deleted}, at(3, 28, 0), at(4, 5, 0));
    ASSERT_EQ(occurrences.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(occurrences[i].start, at(3, 29 + i, 9)) << i;
        EXPECT_EQ(occurrences[i].start.secsTo(occurrences[i].finish), 3600) << i;
    }
    // Across the change the wall clock keeps 09:00, so only 23 hours pass.
    EXPECT_EQ(occurrences[1].start.secsTo(occurrences[2].start), 23 * 3600);
    // The moved occurrence takes the place of index 3 and keeps that index.
    EXPECT_EQ(occurrences[3].start, at(4, 1, 14));
    EXPECT_EQ(occurrences[3].index, 3);
}

TEST(RecurrenceRuleTest, OccurrenceInTheSkippedHourComesAfterIt)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    // Nightly at 02:30: on 31 March 2024 that wall-clock time does not exist.
    CalendarEvent series;
    series.id = 3;
    series.type = EventType::Series;
    series.start = at(3, 30, 2, 30);
    series.finish = at(3, 30, 3, 0);
    series.recurrenceInfo = QStringLiteral("FREQ=DAILY;COUNT=3");
    const auto occurrences = occurrencesBetween({series}, at(3, 30, 0), at(4, 2, 0));
    ASSERT_EQ(occurrences.size(), 3u);
    // The 02:30 that does not exist on 31 March moves on by the skipped hour to 03:30. The
    // occurrence keeps its 30 minutes and ends at 04:00.
    EXPECT_EQ(occurrences[1].start, at(3, 31, 3, 30));
    EXPECT_EQ(occurrences[1].start.secsTo(occurrences[1].finish), 30 * 60);
    // The next night is back at 02:30.
    EXPECT_EQ(occurrences[2].start, at(4, 1, 2, 30));
    // A row that names a time in the gap is read, not skipped.
    EXPECT_EQ(EventTime::wallClock(QDate(2024, 3, 31), QTime(2, 0)), at(3, 31, 3, 0));
    EXPECT_EQ(EventTime::wallClock(QDate(2024, 3, 31), QTime(1, 59)), at(3, 31, 1, 59));
    // The hour repeated in autumn is read once, at its first pass.
    EXPECT_TRUE(EventTime::wallClock(QDate(2024, 10, 27), QTime(2, 30)).isValid());
}

// busyDays marks the days between the given first and last that an occurrence covers. A finish at
// midnight does not mark the day that midnight opens.
TEST(MiniMonthTest, AnEventEndingAtMidnightMarksNoFollowingDay)
{
    const auto occurrence = [](QDateTime start, QDateTime finish, bool allDay) {
        Occurrence shown;
        shown.event.setOption(EventOption::AllDay, allDay);
        shown.start = start;
        shown.finish = finish;
        return shown;
    };
    // A finish at 00:00 on 13 March marks only the 12th, while 00:30 marks the 13th too. A
    // zero-length event at midnight marks its own day. The span from 28 February, clipped to
    // March, gives 1 and 2 March.
    const struct
    {
        Occurrence occurrence;
        QList<QDate> busy;
    } cases[] = {
        {occurrence(at(3, 12, 0), at(3, 13, 0), true), {QDate(2024, 3, 12)}},
        {occurrence(at(3, 12, 0), at(3, 14, 0), true), {QDate(2024, 3, 12), QDate(2024, 3, 13)}},
        {occurrence(at(3, 12, 22), at(3, 13, 0), false), {QDate(2024, 3, 12)}},
        {occurrence(at(3, 12, 22), at(3, 13, 0, 30), false),
         {QDate(2024, 3, 12), QDate(2024, 3, 13)}},
        {occurrence(at(3, 13, 0), at(3, 13, 0), false), {QDate(2024, 3, 13)}},
        // Only days of the range asked for.
        {occurrence(at(2, 28, 0), at(3, 3, 0), true), {QDate(2024, 3, 1), QDate(2024, 3, 2)}},
    };
    for (const auto& test : cases) {
        const QSet<QDate> busy =
            MiniMonth::busyDays({test.occurrence}, QDate(2024, 3, 1), QDate(2024, 3, 31));
        EXPECT_EQ(busy, QSet<QDate>(test.busy.begin(), test.busy.end()))
            << EventTime::toText(test.occurrence.start).toStdString() << " to "
            << EventTime::toText(test.occurrence.finish).toStdString();
    }
}

TEST(DayColumnLayoutTest, OverlappingEventsShareTheColumnSideBySide)
{
    const std::vector<std::pair<QDateTime, QDateTime>> spans = {
        {at(3, 11, 9), at(3, 11, 10)},         // A
        {at(3, 11, 9, 30), at(3, 11, 11)},     // B overlaps A
        {at(3, 11, 10), at(3, 11, 10, 30)},    // C after A, overlaps B: takes A's lane
        {at(3, 11, 12), at(3, 11, 13)},        // D alone
        {at(3, 11, 14), at(3, 11, 14)},        // E zero length
        {at(3, 11, 14, 5), at(3, 11, 14, 10)}, // F within E's minimum height
    };
    // layoutLanes returns one entry per span, in input order, with its lane and the lane count of
    // its overlapping group. C starts at 10:00, just as A ends, and this counts as no overlap with
    // A.
    const auto lanes = layoutLanes(spans);
    EXPECT_EQ(lanes[0].lane, 0);
    EXPECT_EQ(lanes[1].lane, 1);
    EXPECT_EQ(lanes[2].lane, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lanes[i].lanes, 2) << i;
    EXPECT_EQ(lanes[3].lanes, 1);
    EXPECT_EQ(lanes[3].lane, 0);
    // E shares a two-lane group with F despite its zero length, and F takes the second lane.
    EXPECT_EQ(lanes[4].lanes, 2);
    EXPECT_EQ(lanes[5].lane, 1);
}

TEST(ViewSwitchTest, EachActionByTag)
{
    SchedulerViewState current;
    current.mode = ViewMode::Month;
    current.date = QDate(2024, 1, 15);
    const QDateTime anchor = at(5, 17, 15);
    const QDateTime end = at(5, 14, 9, 30); // made backwards
    // anchor is 17 May and end is 14 May. Each range view below starts from 14 May, a Tuesday, so
    // both weeks begin on Monday 13 May. The month grid starts on Monday 29 April and shows six
    // weeks, 42 days. The year view is all 366 days of 2024.
    const struct
    {
        int tag;
        ViewMode mode;
        QDate first;
        int days;
    } cases[] = {
        {0, ViewMode::Day, QDate(2024, 5, 14), 1},
        {1, ViewMode::WorkWeek, QDate(2024, 5, 13), 5},
        {2, ViewMode::Week, QDate(2024, 5, 13), 7},
        {3, ViewMode::Month, QDate(2024, 4, 29), 42},
        {4, ViewMode::TimeGrid, QDate(2024, 5, 14), 1},
        {5, ViewMode::Year, QDate(2024, 1, 1), 366},
    };
    for (const auto& test : cases) {
        const SchedulerViewState next = applyViewAction(test.tag, current, anchor, end);
        EXPECT_EQ(next.mode, test.mode) << test.tag;
        const QList<QDate> days = next.visibleDays();
        EXPECT_EQ(days.first(), test.first) << test.tag;
        EXPECT_EQ(days.size(), test.days) << test.tag;
    }
    // The year view keeps the date it had.
    EXPECT_EQ(applyViewAction(5, current, anchor, end).date, QDate(2024, 1, 15));
}

// add creates a one-hour event with the given rule, lead time in minutes and reminder switch. It
// saves the event at m_created, 1 March at 08:00, and returns its id.
class ReminderLogicTest : public ::testing::Test
{
protected:
    qint64 add(const QDateTime& start, const QString& rule, int minutes, bool on = true)
    {
        CalendarEvent event;
        event.caption = QStringLiteral("event");
        event.start = start;
        event.finish = start.addSecs(3600);
        event.recurrenceInfo = rule;
        event.reminderMinutes = minutes;
        event.setOption(EventOption::ReminderOn, on);
        return EventEditing::create(m_store, event, m_created);
    }
    // Ids of the rows that dueReminders returns for now, in the order it gives them.
    std::vector<qint64> dueAt(const QDateTime& now)
    {
        std::vector<qint64> ids;
        for (const CalendarEvent& row : m_store.dueReminders(now))
            ids.push_back(row.id);
        return ids;
    }

    EventStore m_store = EventStore::openInMemory();
    QDateTime m_created = at(3, 1, 8);
};

TEST_F(ReminderLogicTest, DueAtLeadTimeSnoozedDismissedAndOff)
{
    // single, at 12 March 09:00 with a 15-minute lead, is due from 08:45. weekly, on Wednesdays
    // from 13 March 09:00 with a 60-minute lead, is due from 08:00 on the 13th. The third event
    // has its reminder off and is never due.
    const qint64 single = add(at(3, 12, 9), QString(), 15);
    const qint64 weekly = add(at(3, 13, 9), QStringLiteral("FREQ=WEEKLY;BYDAY=WE"), 60);
    add(at(3, 12, 9), QString(), 15, false);

    EXPECT_EQ(dueAt(at(3, 12, 8, 44)), std::vector<qint64>{});
    EXPECT_EQ(dueAt(at(3, 12, 8, 45)), std::vector<qint64>{single});
    // single is still due a day later, since nothing dismissed it.
    EXPECT_EQ(dueAt(at(3, 13, 8)), (std::vector<qint64>{single, weekly}));

    // Snoozed for 10 minutes from 08:45: not due until 08:55.
    Reminders::snooze(m_store, *m_store.find(single), at(3, 12, 8, 45), 10);
    EXPECT_EQ(dueAt(at(3, 12, 8, 54)), std::vector<qint64>{});
    EXPECT_EQ(dueAt(at(3, 12, 8, 55)), std::vector<qint64>{single});
    // A dismissed one-off event never comes back.
    Reminders::dismiss(m_store, *m_store.find(single), at(3, 12, 8, 56));
    EXPECT_EQ(dueAt(at(3, 30, 0)), std::vector<qint64>{weekly});

    // Dismissing the weekly one moves it to the next Wednesday, even when
    // dismissed late.
    Reminders::dismiss(m_store, *m_store.find(weekly), at(3, 14, 12));
    EXPECT_EQ(dueAt(at(3, 20, 7, 59)), std::vector<qint64>{});
    EXPECT_EQ(dueAt(at(3, 20, 8)), std::vector<qint64>{weekly});
    EXPECT_EQ(Reminders::occurrenceStart(*m_store.find(weekly)), at(3, 20, 9));
    // Missed for weeks: the next dismissal skips to the first occurrence to come.
    Reminders::dismiss(m_store, *m_store.find(weekly), at(4, 11, 12));
    // Dismissed on Thursday 11 April, after 20 and 27 March and 3 and 10 April have gone by, it
    // moves to Wednesday 17 April.
    EXPECT_EQ(Reminders::occurrenceStart(*m_store.find(weekly)), at(4, 17, 9));
}

TEST_F(ReminderLogicTest, DeletingAnOccurrenceMovesTheSeriesReminderOn)
{
    // Two weekly occurrences, on 13 and 20 March. Removing the first leaves the series reminding
    // of the 20th.
    const qint64 weekly = add(at(3, 13, 9), QStringLiteral("FREQ=WEEKLY;COUNT=2"), 15);
    const auto shown = occurrencesBetween(m_store.all(), at(3, 1, 0), at(4, 1, 0));
    ASSERT_EQ(shown.size(), 2u);
    EventEditing::removeOccurrence(m_store, shown[0], m_created);
    EXPECT_EQ(occurrencesBetween(m_store.all(), at(3, 1, 0), at(4, 1, 0)).size(), 1u);
    EXPECT_EQ(Reminders::occurrenceStart(*m_store.find(weekly)), at(3, 20, 9));
    // After the last occurrence's reminder is dismissed, nothing is pending.
    Reminders::dismiss(m_store, *m_store.find(weekly), at(3, 20, 8, 50));
    EXPECT_TRUE(dueAt(at(12, 31, 0)).empty());
}

TEST_F(ReminderLogicTest, SavingKeepsADismissedOrSnoozedReminder)
{
    // dismissed starts at 12 March 09:00 and is dismissed at 08:50. snoozed starts at 10:00 and is
    // snoozed at 09:45 for 10 minutes, until 09:55. Every edit below is saved at 09:50.
    const qint64 dismissed = add(at(3, 12, 9), QString(), 15);
    const qint64 snoozed = add(at(3, 12, 10), QString(), 15);
    Reminders::dismiss(m_store, *m_store.find(dismissed), at(3, 12, 8, 50));
    Reminders::snooze(m_store, *m_store.find(snoozed), at(3, 12, 9, 45), 10);
    const auto edit = [&](qint64 id, const std::function<void(CalendarEvent&)>& change) {
        CalendarEvent event = *m_store.find(id);
        change(event);
        EventEditing::save(m_store, event, at(3, 12, 9, 50));
        return *m_store.find(id);
    };

    // A new subject, place or finish leaves the reminder as it was.
    const auto retitle = [](CalendarEvent& event) {
        event.caption = QStringLiteral("renamed");
        event.location = QStringLiteral("Room 2");
        event.finish = event.finish.addSecs(1800);
    };
    EXPECT_FALSE(edit(dismissed, retitle).reminderDate.isValid());
    EXPECT_EQ(edit(snoozed, retitle).reminderDate, at(3, 12, 9, 55));
    EXPECT_EQ(dueAt(at(3, 12, 9, 54)), std::vector<qint64>{});

    // A new lead time, start or switch works it out anew.
    EXPECT_EQ(edit(snoozed, [](CalendarEvent& e) { e.reminderMinutes = 5; }).reminderDate,
              at(3, 12, 9, 55));
    // For the snoozed event, 10:00 minus the new 5 minutes is 09:55. Moving the dismissed event to
    // 11:00 brings its reminder back at 11:00 minus 15 minutes, which is 10:45. Switching the
    // reminder off and on again gives the same time.
    EXPECT_EQ(edit(dismissed, [](CalendarEvent& e) { e.start = at(3, 12, 11); }).reminderDate,
              at(3, 12, 10, 45));
    EXPECT_FALSE(edit(dismissed, [](CalendarEvent& e) {
                     e.setOption(EventOption::ReminderOn, false);
                 }).reminderDate.isValid());
    EXPECT_EQ(edit(dismissed, [](CalendarEvent& e) { e.setOption(EventOption::ReminderOn, true); })
                  .reminderDate,
              at(3, 12, 10, 45));
}

TEST_F(ReminderLogicTest, AnOccurrenceEditedOnItsOwnTakesOverItsReminder)
{
    // Four Wednesdays: 13, 20 and 27 March and 3 April. occurrence finds week n by its original
    // start, 13 March plus 7n days.
    const qint64 weekly = add(at(3, 13, 9), QStringLiteral("FREQ=WEEKLY;COUNT=4"), 15);
    const auto occurrence = [&](int week) {
        const auto shown = occurrencesBetween(m_store.all(), at(3, 1, 0), at(5, 1, 0));
        for (const Occurrence& o : shown)
            if (o.originalStart == at(3, 13, 9).addDays(7 * week))
                return o;
        ADD_FAILURE() << "no occurrence in week " << week;
        return Occurrence();
    };
    // The editor of one occurrence: its own times, a new subject.
    const auto rename = [&](int week, const char* caption, const QDateTime& now) {
        const Occurrence shown = occurrence(week);
        // Copying the occurrence's own start and finish makes the caption the only change.
        CalendarEvent edited = shown.event;
        edited.start = shown.start;
        edited.finish = shown.finish;
        edited.caption = QString::fromLatin1(caption);
        EventEditing::saveOccurrence(m_store, shown, edited, now);
    };
    // The first Wednesday's reminder snoozed, then that occurrence renamed:
    // the snooze goes with it, and the series reminds of the next one.
    Reminders::snooze(m_store, *m_store.find(weekly), at(3, 13, 8, 45), 10);
    rename(0, "renamed", at(3, 13, 8, 46));
    // The snooze, 08:45 plus 10 minutes, now belongs to the renamed row, which is the only one due
    // at 08:55.
    const std::vector<qint64> due = dueAt(at(3, 13, 8, 55));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(m_store.find(due[0])->caption, QStringLiteral("renamed"));
    EXPECT_EQ(Reminders::occurrenceStart(*m_store.find(weekly)), at(3, 20, 9));

    // Dismissed for the second week, which is then renamed: no reminder
    // comes back for it.
    Reminders::dismiss(m_store, *m_store.find(due[0]), at(3, 13, 9));
    Reminders::dismiss(m_store, *m_store.find(weekly), at(3, 20, 8, 50));
    rename(1, "second renamed", at(3, 20, 8, 55));
    EXPECT_EQ(dueAt(at(3, 20, 9)), std::vector<qint64>{});
    // A later week renamed while its reminder is still to come keeps it
    // (beside the series' own for the week before, never dismissed).
    rename(3, "fourth renamed", at(3, 20, 9));
    // The series, dismissed for 20 March, now reminds of 27 March and is still due on 3 April. At
    // 08:45 that day the renamed 3 April row joins it, 15 minutes before its 09:00 start.
    EXPECT_EQ(dueAt(at(4, 3, 8, 44)), std::vector<qint64>{weekly});
    EXPECT_EQ(dueAt(at(4, 3, 8, 45)).size(), 2u);
}

// shown and occurrenceOn look at March to May. editSeries changes a copy of the series, checks how
// many exception rows droppedBySave would remove, then saves it.
class SeriesEditTest : public ReminderLogicTest
{
protected:
    // "start caption" of each occurrence from March to May.
    std::vector<QString> shown()
    {
        std::vector<QString> result;
        for (const Occurrence& o : occurrencesBetween(m_store.all(), at(3, 1, 0), at(6, 1, 0)))
            result.push_back(o.start.toString(QStringLiteral("dd.MM HH:mm ")) + o.event.caption);
        return result;
    }
    Occurrence occurrenceOn(int month, int day)
    {
        for (const Occurrence& o : occurrencesBetween(m_store.all(), at(3, 1, 0), at(6, 1, 0)))
            if (o.originalStart.date() == QDate(2024, month, day))
                return o;
        ADD_FAILURE() << "no occurrence on " << day << "." << month;
        return Occurrence();
    }
    void editSeries(qint64 id, const std::function<void(CalendarEvent&)>& change,
                    std::size_t expectDropped)
    {
        CalendarEvent series = *m_store.find(id);
        change(series);
        EXPECT_EQ(EventEditing::droppedBySave(m_store, series).size(), expectDropped);
        EventEditing::save(m_store, series, m_created);
    }
};

TEST_F(SeriesEditTest, ChangedAndDeletedOccurrencesFollowTheirDateThroughSeriesEdits)
{
    // Six Tuesdays from 12 March; the 19th moved to 14:00, 2 April deleted.
    const qint64 id = add(at(3, 12, 9), QStringLiteral("FREQ=WEEKLY;COUNT=6"), 15);
    // The six Tuesdays are 12, 19 and 26 March and 2, 9 and 16 April.
    CalendarEvent moved = occurrenceOn(3, 19).event;
    moved.caption = QStringLiteral("moved");
    moved.start = at(3, 19, 14);
    moved.finish = at(3, 19, 15);
    EventEditing::saveOccurrence(m_store, occurrenceOn(3, 19), moved, m_created);
    EventEditing::removeOccurrence(m_store, occurrenceOn(4, 2), m_created);
    ASSERT_EQ(shown(),
              (std::vector<QString>{"12.03 09:00 event", "19.03 14:00 moved", "26.03 09:00 event",
                                    "09.04 09:00 event", "16.04 09:00 event"}));

    // The series an hour later: its exceptions keep their days.
    const auto startAt = [](const QDateTime& start) {
        return [start](CalendarEvent& e) {
            // The duration is read from the old start before start is replaced, so each edit keeps
            // it.
            e.finish = start.addSecs(e.start.secsTo(e.finish));
            e.start = start;
        };
    };
    editSeries(id, startAt(at(3, 12, 10)), 0);
    EXPECT_EQ(shown(),
              (std::vector<QString>{"12.03 10:00 event", "19.03 14:00 moved", "26.03 10:00 event",
                                    "09.04 10:00 event", "16.04 10:00 event"}));
    // Starting a week later: the same dates are changed and deleted, now as
    // the first and third occurrences.
    editSeries(id, startAt(at(3, 19, 10)), 0);
    // From 19 March the six are 19 and 26 March and 2, 9, 16 and 23 April. So 19 March is index 0
    // and 2 April is index 2.
    EXPECT_EQ(shown(),
              (std::vector<QString>{"19.03 14:00 moved", "26.03 10:00 event", "09.04 10:00 event",
                                    "16.04 10:00 event", "23.04 10:00 event"}));
    EXPECT_EQ(occurrenceOn(3, 19).event.recurrenceIndex, 0);
    EXPECT_EQ(m_store.exceptionsOf(id).back().recurrenceIndex, 2);
    // Two occurrences only: 2 April is no occurrence any more, its row goes.
    editSeries(
        id, [](CalendarEvent& e) { e.recurrenceInfo = "FREQ=WEEKLY;COUNT=2"; }, 1);
    // Only 19 and 26 March remain, and the 2 April deletion row was the one dropped.
    EXPECT_EQ(shown(), (std::vector<QString>{"19.03 14:00 moved", "26.03 10:00 event"}));
    EXPECT_EQ(m_store.exceptionsOf(id).size(), 1u);
    // No recurrence: the moved occurrence goes too, nothing is left astray.
    editSeries(
        id, [](CalendarEvent& e) { e.recurrenceInfo.clear(); }, 1);
    // Without recurrence, the series is one event at its start, 19 March 10:00, with its own
    // caption.
    EXPECT_EQ(shown(), std::vector<QString>{"19.03 10:00 event"});
    EXPECT_EQ(m_store.all().size(), 1u);
}

} // namespace
