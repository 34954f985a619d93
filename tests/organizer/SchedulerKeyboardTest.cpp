// The calendar by keyboard, and in the user's locale.
#include "organizer/CalendarLocale.h"
#include "organizer/EventActions.h"
#include "organizer/EventEditorDialog.h"
#include "organizer/SchedulerControl.h"
#include "organizer/TimeView.h"
#include "tests/organizer/QStringPrinter.h"
#include "tests/organizer/SchedulerWindowFixture.h"

#include <QDateTimeEdit>
#include <QKeyEvent>

namespace {

// Monday 11 March 2024, 10:00.
const QDateTime kNow = kSchedulerNow;

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

// Keys as the user types them: to the widget with the keyboard focus, or
// (offscreen, where no window is active) to the calendar's view.
class Keyboard
{
public:
    explicit Keyboard(ShedulerForm& form) : m_form(form) {}
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != &m_form)
            target = m_form.scheduler()->activeView();
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }

private:
    ShedulerForm& m_form;
};

TEST_F(SchedulerWindowTest, KeyboardMovesOpensDeletesAndSwitchesInEveryView)
{
    auto form = start();
    CalendarEvent dentist;
    dentist.start = at(12, 10);
    dentist.finish = at(12, 11);
    dentist.caption = QStringLiteral("Dentist");
    form->store()->insert(dentist);
    form->showAt(kNow);
    SchedulerControl* scheduler = form->scheduler();
    scheduler->reload();
    Keyboard keys(*form);
    QStringList dialogs;
    QDateTime newEventStart;
    QuestionAnswers answers;
    answers.other = [&](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        if (auto* editor = qobject_cast<EventEditorDialog*>(&dialog))
            newEventStart = editor->findChild<QDateTimeEdit*>("StartEdit")->dateTime();
        return int(QDialog::Rejected);
    };
    scheduler->actions().setDialogRunner(answers.runner());
    const auto selection = [&] {
        return std::make_pair(scheduler->selectionStart(), scheduler->selectionFinish());
    };

    // The day view: up and down by a slot, left and right by a day.
    ASSERT_EQ(scheduler->viewState().mode, ViewMode::Day);
    EXPECT_EQ(selection(), std::make_pair(at(11, 10), at(11, 10, 30)));
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Right})
        keys.press(key);
    EXPECT_EQ(selection(), std::make_pair(at(12, 9, 30), at(12, 10)));
    EXPECT_EQ(scheduler->viewState().date, QDate(2024, 3, 12)) << "the view follows";
    EXPECT_FALSE(scheduler->selectedOccurrence().has_value());
    keys.press(Qt::Key_Down);
    ASSERT_TRUE(scheduler->selectedOccurrence().has_value()) << "the event in the slot";
    EXPECT_EQ(scheduler->selectedOccurrence()->event.caption, QStringLiteral("Dentist"));

    // Enter opens it; Tab lets go of it, and Enter makes a new one there.
    keys.press(Qt::Key_Return);
    EXPECT_EQ(dialogs, QStringList({"Dentist - Event"}));
    keys.press(Qt::Key_Tab);
    EXPECT_FALSE(scheduler->selectedOccurrence().has_value());
    keys.press(Qt::Key_Enter);
    EXPECT_EQ(dialogs.last(), QStringLiteral("Untitled - Event"));
    EXPECT_EQ(newEventStart, at(12, 10));
    // Delete asks first; cancelled, the event stays.
    keys.press(Qt::Key_Tab);
    keys.press(Qt::Key_Delete);
    EXPECT_EQ(answers.asked, QStringList({"Delete \"Dentist\"?"}));
    EXPECT_EQ(form->store()->all().size(), 1u);

    // 1 to 6: the views as the top bar orders them.
    const ViewMode byKey[] = {ViewMode::TimeGrid, ViewMode::Day,   ViewMode::Week,
                              ViewMode::WorkWeek, ViewMode::Month, ViewMode::Year};
    for (int place = 0; place < 6; ++place) {
        keys.press(Qt::Key_1 + place);
        EXPECT_EQ(scheduler->viewState().mode, byKey[place]) << place + 1;
    }

    // The month view by days and weeks; Page Down a month on; T back to today.
    keys.press(Qt::Key_5);
    keys.press(Qt::Key_Right);
    EXPECT_EQ(selection(), std::make_pair(at(13, 0), at(14, 0)));
    keys.press(Qt::Key_Down);
    EXPECT_EQ(selection(), std::make_pair(at(20, 0), at(21, 0)));
    keys.press(Qt::Key_PageDown);
    EXPECT_EQ(scheduler->viewState().date.month(), 4);
    EXPECT_EQ(scheduler->selectionStart().date(), QDate(2024, 4, 20));
    keys.press(Qt::Key_T);
    EXPECT_EQ(scheduler->viewState().date, kNow.date());
    EXPECT_EQ(scheduler->viewState().mode, ViewMode::Month);

    // The time grid lays time across: right a slot, down a day.
    keys.press(Qt::Key_1);
    keys.press(Qt::Key_Right);
    keys.press(Qt::Key_Down);
    EXPECT_EQ(selection(), std::make_pair(at(12, 10, 30), at(12, 11)));
    // The work week skips the weekend.
    keys.press(Qt::Key_4);
    for (int i = 0; i < 4; ++i)
        keys.press(Qt::Key_Right);
    EXPECT_EQ(scheduler->selectionStart(), at(18, 10, 30));
    // Page Up in the week view: a week back, the selection along.
    keys.press(Qt::Key_3);
    keys.press(Qt::Key_PageUp);
    EXPECT_EQ(scheduler->selectionStart(), at(11, 10, 30));
    EXPECT_EQ(scheduler->viewState().visibleDays().first(), QDate(2024, 3, 11));
}

TEST_F(SchedulerWindowTest, FirstDayOfWeekAndTimeFormatFollowTheLocale)
{
    const struct
    {
        QLocale locale;
        QDate weekStart;
        const char* afternoon;
        bool twelveHour;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2024, 3, 10), "2:30 PM", true},
        {QLocale(QLocale::German, QLocale::Germany), QDate(2024, 3, 11), "14:30", false},
        {QLocale::c(), QDate(2024, 3, 11), "14:30", false},
    };
    const QLocale before;
    for (const auto& test : cases) {
        QLocale::setDefault(test.locale);
        const std::string name = test.locale.name().toStdString();
        EXPECT_EQ(weekStart(QDate(2024, 3, 13)), test.weekStart) << name;
        EXPECT_EQ(CalendarLocale::timeText(QTime(14, 30)), QString::fromUtf8(test.afternoon))
            << name;
        EXPECT_EQ(CalendarLocale::twelveHour(), test.twelveHour) << name;
        SchedulerViewState week;
        week.mode = ViewMode::Week;
        week.date = QDate(2024, 3, 13);
        EXPECT_EQ(week.visibleDays().first(), test.weekStart) << name;
        week.mode = ViewMode::WorkWeek;
        EXPECT_EQ(week.visibleDays().first(), QDate(2024, 3, 11)) << name;
        EXPECT_EQ(week.visibleDays().size(), 5) << name;
    }
    // A picture of the week in 12 hours, Sunday first.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        auto form = start();
        form->resize(900, 560);
        form->show();
        form->scheduler()->GoToDate(kNow.date(), ViewMode::Week);
        shoot(*form, QStringLiteral("week-en-US"));
    }
    QLocale::setDefault(before);
}

} // namespace
