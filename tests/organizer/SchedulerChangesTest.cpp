// What the calendar asks before it deletes or drops anything, and how a
// series edit treats its changed and deleted occurrences.
#include "organizer/EventActions.h"
#include "organizer/EventEditing.h"
#include "organizer/SchedulerControl.h"
#include "organizer/TimeView.h"
#include "tests/organizer/SchedulerWindowFixture.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

namespace {

const QDateTime kNow = kSchedulerNow;

// The helper creates a plain event with no reminder, as of kNow, and returns its id. A non-empty
// rule makes it a series.
qint64 addEvent(EventStore& store, const QDateTime& start, int minutes, const char* caption,
                const char* rule = "")
{
    CalendarEvent event;
    event.start = start;
    event.finish = start.addSecs(60 * minutes);
    event.caption = QString::fromUtf8(caption);
    event.recurrenceInfo = QString::fromLatin1(rule);
    return EventEditing::create(store, event, kNow);
}

// Occurrences of the week of 11 March as "dd.MM HH:mm caption".
std::vector<QString> week(const SchedulerControl& scheduler)
{
    std::vector<QString> shown;
    const QDateTime monday(QDate(2024, 3, 11), QTime(0, 0));
    // The range runs from Monday midnight up to the next Monday, and the list keeps the order that
    // occurrences() returns.
    for (const Occurrence& o : scheduler.occurrences(monday, monday.addDays(7)))
        shown.push_back(o.start.toString(QStringLiteral("dd.MM HH:mm ")) + o.event.caption);
    return shown;
}

// The helper returns the first occurrence in the day's span. On an empty day it records a
// non-fatal failure and returns a default Occurrence, so the test goes on to its next check.
Occurrence shownOn(const SchedulerControl& scheduler, const QDate& day)
{
    const auto shown = scheduler.occurrences(day.startOfDay(), day.addDays(1).startOfDay());
    if (shown.empty()) {
        ADD_FAILURE() << "nothing shown on " << day.toString().toStdString();
        return Occurrence();
    }
    return shown.front();
}

TEST_F(SchedulerWindowTest, DeleteAsksFirstAndForAnOccurrenceWhatToDelete)
{
    auto form = start();
    form->show();
    SchedulerControl* scheduler = form->scheduler();
    EventStore& store = *form->store();
    addEvent(store, QDateTime(QDate(2024, 3, 12), QTime(9, 0)), 60, "Dentist <b>check</b>");
    const qint64 standup = addEvent(store, QDateTime(QDate(2024, 3, 13), QTime(8, 0)), 15,
                                    "Standup", "FREQ=DAILY;COUNT=3");
    scheduler->GoToDate(QDate(2024, 3, 11), ViewMode::Week);
    QuestionAnswers answers;
    answers.screenshot = QStringLiteral("DeleteQuestion");
    // With the answers' runner installed, confirmations are answered from buttons instead of
    // waiting for a user, and each question's text is collected in asked.
    scheduler->actions().setDialogRunner(answers.runner());
    // The helper selects the day's first occurrence and sends a real Delete key press, so the
    // question comes through the key handling, not a direct call.
    const auto pressDelete = [&](const QDate& day) {
        const Occurrence chosen = shownOn(*scheduler, day);
        scheduler->selectOccurrence(&chosen);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(scheduler, &key);
    };

    // The Delete key asks; Cancel (also what Enter does) keeps the event.
    answers.buttons = {QStringLiteral("Cancel")};
    pressDelete(QDate(2024, 3, 12));
    ASSERT_EQ(answers.asked.size(), 1);
    // The caption is quoted as stored, tags included.
    EXPECT_EQ(answers.asked[0], QStringLiteral("Delete \"Dentist <b>check</b>\"?"));
    // Four occurrences remain, the dentist and three standups, so Cancel deleted nothing.
    EXPECT_EQ(week(*scheduler).size(), 4u);

    // The context menu's "Delete", confirmed: gone.
    answers.buttons = {QStringLiteral("Confirm")};
    const Occurrence dentist = shownOn(*scheduler, QDate(2024, 3, 12));
    scheduler->actions().showContextMenu(QPoint(100, 100), &dentist);
    auto* menu = scheduler->findChild<QMenu*>(QStringLiteral("SchedulerMenu"));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("DeleteEvent"))->trigger();
    menu->close();
    EXPECT_EQ(week(*scheduler), (std::vector<QString>{"13.03 08:00 Standup", "14.03 08:00 Standup",
                                                      "15.03 08:00 Standup"}));

    // One of a series: this occurrence or the whole series.
    answers.buttons = {QStringLiteral("ThisOccurrence")};
    // ThisOccurrence removes only the middle standup, leaving the first and the third.
    pressDelete(QDate(2024, 3, 14));
    EXPECT_TRUE(answers.asked.last().contains(QStringLiteral("only this occurrence or the whole "
                                                             "series?")));
    EXPECT_EQ(week(*scheduler),
              (std::vector<QString>{"13.03 08:00 Standup", "15.03 08:00 Standup"}));
    // An occurrence changed on its own is still one of the series.
    EventEditing::reschedule(store, shownOn(*scheduler, QDate(2024, 3, 15)),
                             QDateTime(QDate(2024, 3, 15), QTime(9, 0)),
                             QDateTime(QDate(2024, 3, 15), QTime(9, 15)), kNow);
    scheduler->reload();
    answers.buttons = {QStringLiteral("Cancel")};
    // The question for a changed occurrence has its own wording. It is answered with Cancel, so
    // both standups stay.
    pressDelete(QDate(2024, 3, 15));
    EXPECT_TRUE(answers.asked.last().startsWith(QStringLiteral("\"Standup\" is one occurrence")));
    EXPECT_EQ(week(*scheduler).size(), 2u);
    // TheSeries removes the series together with its changed occurrence, so nothing is left in the
    // store.
    answers.buttons = {QStringLiteral("TheSeries")};
    pressDelete(QDate(2024, 3, 15));
    EXPECT_TRUE(week(*scheduler).empty());
    EXPECT_TRUE(store.all().empty());
    EXPECT_FALSE(store.find(standup).has_value());
}

TEST_F(SchedulerWindowTest, SeriesEditAsksBeforeDroppingOccurrencesItNoLongerHas)
{
    auto form = start();
    SchedulerControl* scheduler = form->scheduler();
    EventStore& store = *form->store();
    addEvent(store, QDateTime(QDate(2024, 3, 11), QTime(18, 0)), 60, "Yoga", "FREQ=DAILY;COUNT=4");
    scheduler->GoToDate(QDate(2024, 3, 11), ViewMode::Week);
    // Deleting the second Yoga occurrence leaves a deleted occurrence in the series, which
    // removing the recurrence later would drop.
    EventEditing::removeOccurrence(store, shownOn(*scheduler, QDate(2024, 3, 12)), kNow);
    scheduler->reload();
    ASSERT_EQ(week(*scheduler).size(), 3u);

    // The whole series opened, its recurrence removed: the deleted occurrence
    // would go, so the calendar asks; Cancel goes back to the editor.
    scheduler->actions().setSeriesQuestion(
        [](const QString&) { return std::optional<bool>(false); });
    QuestionAnswers answers;
    // Cancel answers the first drop question; Confirm answers the second, asked after the editor
    // reopens.
    answers.buttons = {QStringLiteral("Cancel"), QStringLiteral("Confirm")};
    QStringList editorShowed;
    // This handles dialogs other than questions. For the event editor it records the recurrence
    // text shown, removes the recurrence only the first time, and accepts; any other dialog is
    // rejected.
    answers.other = [&](QDialog& dialog) {
        auto* editor = qobject_cast<EventEditorDialog*>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        editorShowed << editor->findChild<QLabel*>(QStringLiteral("RecurrenceText"))->text();
        if (editorShowed.size() == 1)
            editor->editRecurrence([](QDialog& recurrence) {
                recurrence.findChild<QAbstractButton*>(QStringLiteral("RemoveRecurrence"))->click();
                return int(QDialog::Accepted);
            });
        return int(QDialog::Accepted);
    };
    answers.screenshot = QStringLiteral("DropOccurrencesQuestion");
    scheduler->actions().setDialogRunner(answers.runner());
    scheduler->actions().openOccurrence(shownOn(*scheduler, QDate(2024, 3, 13)));

    // There are two questions: the first was cancelled, which reopened the editor, and the second
    // was confirmed.
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_TRUE(answers.asked[0].contains(QStringLiteral("1 occurrence of it that you changed or "
                                                         "deleted will be removed")))
        << answers.asked[0].toStdString();
    // The second time the editor showed what was typed the first time.
    EXPECT_EQ(editorShowed, (QStringList{QStringLiteral("Every day, 4 times"),
                                         QStringLiteral("Does not repeat")}));
    // Without recurrence only the first day's Yoga remains, and the deleted occurrence's row is
    // gone too, leaving one stored event.
    EXPECT_EQ(week(*scheduler), std::vector<QString>{"11.03 18:00 Yoga"});
    EXPECT_EQ(store.all().size(), 1u);
}

TEST_F(SchedulerWindowTest, OldDatabaseShowsItsChangedAndDeletedOccurrencesOnTheirDays)
{
    // As an earlier version left it: occurrences keyed by number, and a row
    // a script wrote in the other ISO form.
    ASSERT_TRUE(QFile::remove(databasePath()));
    // The rows follow an older layout: changed or deleted occurrences point to series 1 through
    // ParentID and give RecurrenceIndex. Index 1 shows as the second day moved to 11:00, and index
    // 3 leaves the fourth day empty, so indexes count from 0 at the first day. The last two rows
    // use T-separated times, some without seconds.
    ASSERT_TRUE(createOldFormDatabase(
        databasePath(),
        "INSERT INTO Events (ID, Start, Finish, Caption, Type, RecurrenceInfo) VALUES "
        "(1, '2024-03-11 08:00:00', '2024-03-11 08:15:00', 'Standup', 1, 'FREQ=DAILY;COUNT=5');"
        "INSERT INTO Events (Start, Finish, Caption, Type, ParentID, RecurrenceIndex) VALUES "
        "('2024-03-12 11:00:00', '2024-03-12 11:15:00', 'Standup late', 2, 1, 1),"
        "('2024-03-14 08:00:00', '2024-03-14 08:15:00', 'Standup', 3, 1, 3);"
        "INSERT INTO Events (Start, Finish, Caption) VALUES "
        "('2024-03-11T09:00:00', '2024-03-11T09:45', 'Passed'),"
        "('2024-03-11T10:30', '2024-03-11T11:00:00', 'Coffee');"));
    auto form = start();
    SchedulerControl* scheduler = form->scheduler();
    scheduler->GoToDate(QDate(2024, 3, 11), ViewMode::Week);
    EXPECT_EQ(week(*scheduler),
              (std::vector<QString>{"11.03 08:00 Standup", "11.03 09:00 Passed",
                                    "11.03 10:30 Coffee", "12.03 11:00 Standup late",
                                    "13.03 08:00 Standup", "15.03 08:00 Standup"}));
    // At 10:00 the script's passed event is no longer upcoming.
    EXPECT_EQ(label(1)->text(), QString(QChar(0x00B0)) + QStringLiteral(" Coffee.\r\n"));
    form->show();
    // Pending layout and paint events are processed so that the picture shows the loaded week.
    QApplication::processEvents();
    shoot(*form, QStringLiteral("OldDatabaseWeek"));
}

} // namespace
