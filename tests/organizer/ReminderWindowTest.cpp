// The reminder pop-up beside the calendar.
#include "organizer/EventEditing.h"
#include "organizer/ReminderForm.h"
#include "organizer/ReminderMonitor.h"
#include "tests/organizer/SchedulerWindowFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>

namespace {

const QDateTime kNow = kSchedulerNow;

// The helper creates an event lasting the given minutes with its reminder switched on, as of kNow,
// and returns its id. An empty rule gives a single event; otherwise the rule is stored as the
// recurrence text.
qint64 addReminded(EventStore& store, const QDateTime& start, int minutes, const char* caption,
                   const char* rule = "")
{
    CalendarEvent event;
    event.start = start;
    event.finish = start.addSecs(60 * minutes);
    event.caption = QString::fromUtf8(caption);
    event.recurrenceInfo = QString::fromLatin1(rule);
    event.setOption(EventOption::ReminderOn, true);
    return EventEditing::create(store, event, kNow);
}

TEST_F(SchedulerWindowTest, OpenedReminderStaysAwayUntilDueAgainAndNeverBlocksTheCalendar)
{
    auto form = start();
    EventStore& store = *form->store();
    // Daily at 11:00 with a reminder 15 minutes before; another at 12:00.
    addReminded(store, kNow.addSecs(3600), 30, "Daily check", "FREQ=DAILY;COUNT=5");
    addReminded(store, kNow.addSecs(2 * 3600), 30, "Lunch");
    ReminderMonitor* monitor = form->reminders();
    // The daily item starts at kNow plus one hour, so its reminder 15 minutes earlier is due at
    // kNow plus 45 minutes. Lunch, at kNow plus two hours, is not yet due.
    m_clock.set(kNow.addSecs(45 * 60));
    monitor->check();
    ReminderForm* popup = monitor->window();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    // Windows blocked by a modal one are told so.
    QStringList blocked;
    // The filter records the object name of each watched window that receives
    // QEvent::WindowBlocked. Returning false lets the event go on to the window.
    struct BlockWatch : QObject
    {
        QStringList& blocked;
        explicit BlockWatch(QStringList& list) : blocked(list) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::WindowBlocked)
                blocked << watched->objectName();
            return false;
        }
    } watch(blocked);
    popup->installEventFilter(&watch);
    form->installEventFilter(&watch);

    // Opening the item shows the calendar as the application's modal window on the event's day and
    // hides the pop-up.
    popup->findChild<QPushButton*>(QStringLiteral("OpenItem"))->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), form.get());
    EXPECT_EQ(form->currentDate(), QDate(2024, 3, 11));
    EXPECT_FALSE(popup->isVisible());
    // Its regular looks leave it away.
    m_clock.advanceSecs(ReminderMonitor::kCheckIntervalMs / 1000);
    monitor->check();
    EXPECT_FALSE(popup->isVisible());

    // Another reminder falls due: the pop-up shows it alone, beside the
    // calendar, neither blocked by it nor blocking it.
    m_clock.set(kNow.addSecs(105 * 60));
    monitor->check();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->list()->topLevelItemCount(), 1);
    EXPECT_EQ(popup->list()->topLevelItem(0)->text(0), QStringLiteral("Lunch"));
    // The pop-up must be non-modal while the calendar stays the active modal widget; otherwise one
    // would block the other and the filter would record it.
    EXPECT_EQ(popup->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), form.get());
    popup->findChild<QPushButton*>(QStringLiteral("Dismiss"))->click();
    EXPECT_FALSE(popup->isVisible());
    form->close();

    // The opened one is due again when its next occurrence is.
    m_clock.set(kNow.addDays(1).addSecs(44 * 60));
    monitor->check();
    EXPECT_FALSE(popup->isVisible());
    m_clock.set(kNow.addDays(1).addSecs(45 * 60));
    monitor->check();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->list()->topLevelItem(0)->text(0), QStringLiteral("Daily check"));
    // None of the showing and hiding above may have sent WindowBlocked to either watched window.
    EXPECT_TRUE(blocked.isEmpty()) << blocked.join(QLatin1Char(' ')).toStdString();
}

TEST_F(SchedulerWindowTest, ReminderCaptionsShowAsTyped)
{
    auto form = start();
    // The markup characters check that the caption is shown as typed, not rendered.
    const QString caption = QStringLiteral("<b>Pay</b> rent & <i>tax</i>");
    CalendarEvent event;
    event.start = kNow.addSecs(600);
    event.finish = kNow.addSecs(1200);
    event.caption = caption;
    event.message = QStringLiteral("<img src=\"x\"> <a href=\"http://e.test/\">details</a>");
    event.setOption(EventOption::ReminderOn, true);
    EventEditing::create(*form->store(), event, kNow);
    form->reminders()->check();
    ReminderForm* popup = form->reminders()->window();
    ASSERT_NE(popup, nullptr);
    auto* heading = popup->findChild<QLabel*>(QStringLiteral("ReminderHeading"));
    EXPECT_TRUE(heading->text().startsWith(caption + QLatin1Char('\n')));
    // Plain-text format keeps the label from interpreting the caption's tags.
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    EXPECT_EQ(popup->list()->topLevelItem(0)->text(0), caption);
    // A tooltip shows rich text; the message is given to it escaped.
    EXPECT_EQ(popup->list()->topLevelItem(0)->toolTip(0), Qt::convertFromPlainText(event.message));
    shoot(*popup, QStringLiteral("ReminderMarkup"));
}

TEST_F(SchedulerWindowTest, DueReminderIsAlsoANotificationWhoseButtonsSnoozeAndDismiss)
{
    auto form = start();
    EventStore& store = *form->store();
    ReminderMonitor* monitor = form->reminders();
    // Due now: 15 minutes before the dentist at 10:15.
    const qint64 id = addReminded(store, kNow.addSecs(15 * 60), 60, "Dentist");
    const auto reminderDate = [&] {
        return store.find(id)->reminderDate;
    };

    // The check runs twice while the reminder stays due; the second check must not send a second
    // notice.
    monitor->check();
    monitor->check();
    ASSERT_EQ(m_services.notices().size(), 1u) << "once per time it falls due";
    EXPECT_EQ(m_services.notices()[0].title, QStringLiteral("Reminder: Dentist"));
    // Buttons are listed as key=label, and the keys are what chosen() is given below.
    EXPECT_EQ(m_services.notices()[0].buttons, QStringList({"snooze=Snooze", "dismiss=Dismiss"}));
    ASSERT_NE(monitor->window(), nullptr);
    EXPECT_TRUE(monitor->window()->isVisible()) << "the reminder window as before";
    auto* snoozeTime = monitor->window()->findChild<QComboBox*>(QStringLiteral("SnoozeTime"));
    QStringList choices;
    for (int i = 0; i < snoozeTime->count(); ++i)
        choices << snoozeTime->itemText(i);
    EXPECT_EQ(choices, QStringList({"5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour",
                                    "2 hours", "1 day"}));

    // "Snooze" takes the time last chosen: 5 minutes until one is chosen.
    m_services.notices()[0].chosen(QStringLiteral("snooze"));
    // The result is kNow plus 5 minutes, because the snooze counts from the clock's current time,
    // which has not moved yet.
    EXPECT_EQ(reminderDate(), kNow.addSecs(5 * 60));
    EXPECT_FALSE(monitor->window()->isVisible());
    m_clock.advanceSecs(5 * 60);
    monitor->check();
    ASSERT_EQ(m_services.notices().size(), 2u);
    // findData(30) selects the 30-minute entry, and the window's own Snooze button makes it the
    // last chosen time.
    snoozeTime->setCurrentIndex(snoozeTime->findData(30));
    monitor->window()->findChild<QPushButton*>(QStringLiteral("Snooze"))->click();
    m_clock.advanceSecs(30 * 60);
    monitor->check();
    ASSERT_EQ(m_services.notices().size(), 3u);
    // A notice's Snooze now also uses 30 minutes, counted from the advanced clock.
    m_services.notices()[2].chosen(QStringLiteral("snooze"));
    EXPECT_EQ(reminderDate(), m_clock.now().addSecs(30 * 60));

    // A button of an old notice does nothing; "Dismiss" of the current one does.
    m_services.notices()[1].chosen(QStringLiteral("dismiss"));
    EXPECT_EQ(reminderDate(), m_clock.now().addSecs(30 * 60));
    m_clock.advanceSecs(30 * 60);
    monitor->check();
    ASSERT_EQ(m_services.notices().size(), 4u);
    m_services.notices()[3].chosen(QStringLiteral("dismiss"));
    EXPECT_FALSE(reminderDate().isValid());
    EXPECT_FALSE(monitor->window()->isVisible());

    // With reminders switched off, nothing is sent.
    addReminded(store, m_clock.now().addSecs(15 * 60), 30, "Plumber");
    // Plumber's reminder, 15 minutes before its start, is already due at this check, yet with the
    // reminder window off the notice count stays at 4.
    monitor->setUseReminderWindow(false);
    monitor->check();
    EXPECT_EQ(m_services.notices().size(), 4u);
}

} // namespace
