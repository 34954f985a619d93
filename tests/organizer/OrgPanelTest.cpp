/*
 * Checks the organizer panel that ShedulerForm builds over a plain widget. A one-second load timer
 * either opens the database or announces a balloon, and a 250 ms refresh fills three labels with
 * coming events. A label click opens the scheduler at an event's finish, and a finish timer looks
 * again when the first shown event ends. A FakeClock pinned at kNow lets a test move time,
 * RecordingServices keeps the balloons for checking, and every folder in the globals points at the
 * one temporary folder where createDatabase puts the database file.
 */
#include "core/LFGlobals.h"
#include "organizer/OrgPanelController.h"
#include "organizer/ShedulerForm.h"
#include "tests/organizer/QStringPrinter.h"
#include "tests/organizer/TestDatabase.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Sunday 10 March 2024 at noon, so the next day is the Monday that the weekly test uses.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));

class OrgPanelTest : public ::testing::Test
{
protected:
    OrgPanelTest() : m_clock(kNow)
    {
        // All folders share the temporary folder and end in a slash, so the database written by
        // createDatabase lies in the folder the panel is given.
        m_globals.ProgramFolder = m_folder.path() + QLatin1Char('/');
        m_globals.UserConfigFolder = m_globals.ProgramFolder;
        m_globals.UserDataFolder = m_globals.ProgramFolder;
        m_globals.UserCacheFolder = m_globals.ProgramFolder;
        m_globals.PrevPeriod = QStringLiteral("PDay");
        m_globals.ReminderEnable = true;
        m_panel.setObjectName(QStringLiteral("OrgPanel"));
    }
    void createDatabase()
    {
        ASSERT_TRUE(createOrganizerDatabase(m_folder.filePath("Organaizer.db")));
    }
    QLabel* label(int index) const
    {
        return m_panel.findChild<QLabel*>(QStringLiteral("ORGLab%1").arg(index));
    }

    TestFolder m_folder;
    LFGlobals m_globals;
    RecordingServices m_services;
    FakeClock m_clock;
    QWidget m_panel;
};

TEST_F(OrgPanelTest, MissingDatabaseIsAnnouncedAndNothingRefreshes)
{
    ShedulerForm form(m_globals, m_services, &m_panel, &m_clock);
    OrgPanelController* panel = form.panel();
    EXPECT_TRUE(panel->loadTimer()->isActive());
    EXPECT_EQ(panel->loadTimer()->interval(), 1000);

    // Runs the load tick by hand. With no database file it stops its own timer, shows exactly one
    // balloon and never arms the refresh.
    panel->LoadORGTimerTimer();
    EXPECT_FALSE(panel->loadTimer()->isActive());
    ASSERT_EQ(m_services.balloons().size(), 1u);
    EXPECT_EQ(m_services.balloons()[0].title, QStringLiteral("Error!"));
    EXPECT_EQ(m_services.balloons()[0].text,
              QStringLiteral("Error loading organaizer\r\nTry to restart Lanternfly Desktop"));
    EXPECT_EQ(m_services.balloons()[0].icon, 3);
    EXPECT_EQ(m_services.balloons()[0].timeout, 15);
    EXPECT_FALSE(panel->refreshTimer()->isActive());
    // A re-arm from the settings dialog finds no database and changes nothing.
    panel->OrgTimerTimer();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(label(i)->text().isEmpty());
}

TEST_F(OrgPanelTest, OpenFillsLabelsAndClicksOpenTheSchedulerAtTheFinish)
{
    createDatabase();
    ShedulerForm form(m_globals, m_services, &m_panel, &m_clock);
    OrgPanelController* panel = form.panel();

    // Before any refresh the click goes to now.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Only a release is sent, and the labels act on it, as the visible form shows.
    QApplication::sendEvent(label(2), &press);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.currentDate(), kNow.date());
    form.hide();

    panel->LoadORGTimerTimer();
    EXPECT_TRUE(m_services.balloons().empty());
    ASSERT_TRUE(panel->refreshTimer()->isActive());
    // After a good load the refresh timer runs at 250 ms, and one refresh stops it again.
    EXPECT_EQ(panel->refreshTimer()->interval(), 250);

    CalendarEvent event;
    // Starts on 30 March at 12:00 and finishes at 13:00.
    event.start = kNow.addDays(20);
    event.finish = event.start.addSecs(3600);
    event.caption = QStringLiteral("Call Bob");
    event.message = QStringLiteral("Bring the report");
    form.store()->insert(event);
    panel->OrgTimerTimer();
    EXPECT_FALSE(panel->refreshTimer()->isActive());
    EXPECT_EQ(label(1)->text(),
              QString(QChar(0x00B0)) + QStringLiteral(" Call Bob.\r\nBring the report"));
    EXPECT_TRUE(label(2)->text().isEmpty());
    EXPECT_TRUE(label(3)->text().isEmpty());
    // The labels sit at x 29, from y 23 to y 85, and a height cap of 30 keeps each label clear of
    // the one below.
    EXPECT_EQ(label(1)->geometry().topLeft(), QPoint(29, 23));
    EXPECT_EQ(label(3)->geometry().topLeft(), QPoint(29, 85));
    EXPECT_EQ(label(3)->width(), 164);
    // Two lines fit, and the label stays clear of the next one.
    const QRect twoLines = label(1)->fontMetrics().boundingRect(
        QRect(0, 0, 164, 200), Qt::TextWordWrap, QStringLiteral("Ag\nAg"));
    // The label is at least two wrapped lines high, unless two lines need more than the 30 px cap.
    EXPECT_GE(label(1)->height(), std::min(30, twoLines.height()));
    EXPECT_LE(label(1)->height(), 30);

    // The emptied third label still opens the calendar at the only event.
    QApplication::sendEvent(label(3), &press);
    EXPECT_TRUE(form.isVisible());
    // event.finish is 30 March at 13:00, so currentDate becomes 30 March.
    EXPECT_EQ(form.currentDate(), event.finish.date());
}

TEST_F(OrgPanelTest, WeeklyEventFromAMonthAgoCountsByItsNextOccurrenceUntilItFinishes)
{
    createDatabase();
    m_globals.PrevPeriod = QStringLiteral("PWeek");
    ShedulerForm form(m_globals, m_services, &m_panel, &m_clock);
    OrgPanelController* panel = form.panel();
    panel->LoadORGTimerTimer();
    // Choir on Wednesdays since 7 February; the dentist on Monday morning.
    CalendarEvent choir;
    choir.start = QDateTime(QDate(2024, 2, 7), QTime(19, 0));
    choir.finish = choir.start.addSecs(2 * 3600);
    choir.caption = QStringLiteral("Choir");
    choir.type = EventType::Series;
    choir.recurrenceInfo = QStringLiteral("FREQ=WEEKLY");
    form.store()->insert(choir);
    CalendarEvent dentist;
    dentist.start = QDateTime(QDate(2024, 3, 11), QTime(9, 0));
    dentist.finish = dentist.start.addSecs(3600);
    dentist.caption = QStringLiteral("Dentist");
    form.store()->insert(dentist);

    // Refreshes, then takes each label's caption: the text before its first period, minus the
    // degree sign and blank in front. An empty label gives an empty string.
    const auto shown = [&] {
        panel->OrgTimerTimer();
        QStringList captions;
        for (int i = 1; i <= 3; ++i)
            captions << label(i)->text().section(QLatin1Char('.'), 0, 0).mid(2);
        return captions;
    };
    // At noon on 10 March, the dentist on 11 March at 09:00 comes first. The choir follows with
    // its next Wednesday, 13 March at 19:00, not its 7 February start.
    EXPECT_EQ(shown(), QStringList({"Dentist", "Choir", ""}));
    // finish counts labels from zero. The choir's 13 March occurrence ends at 19:00 plus two
    // hours, which is 21:00.
    EXPECT_EQ(panel->finish(1), QDateTime(QDate(2024, 3, 13), QTime(21, 0)));
    // The panel looks again when its first event has finished, at least hourly.
    ASSERT_TRUE(panel->finishTimer()->isActive());
    // The dentist ends at 10:00 on 11 March, 22 hours away, so the one-hour cap wins.
    EXPECT_EQ(panel->finishTimer()->interval(), 3600 * 1000);

    // The next look is the time to the first shown finish plus one second, capped at an hour. At
    // 09:30 the dentist ends in 1800 s, which gives 1801000 ms. At 21:00 sharp the choir ends now,
    // which gives 1000 ms. Once the choir has ended, its next occurrence is a week away and the
    // cap returns.
    const struct
    {
        QDateTime now;
        QStringList captions;
        int nextLookMs;
    } steps[] = {
        {QDateTime(QDate(2024, 3, 11), QTime(9, 30)), {"Dentist", "Choir", ""}, 1801000},
        {QDateTime(QDate(2024, 3, 11), QTime(10, 0, 1)), {"Choir", "", ""}, 3600000},
        // Still on while it runs, and at the very second it ends.
        {QDateTime(QDate(2024, 3, 13), QTime(20, 30)), {"Choir", "", ""}, 1801000},
        {QDateTime(QDate(2024, 3, 13), QTime(21, 0)), {"Choir", "", ""}, 1000},
        {QDateTime(QDate(2024, 3, 13), QTime(21, 0, 1)), {"Choir", "", ""}, 3600000},
    };
    for (const auto& step : steps) {
        m_clock.set(step.now);
        EXPECT_EQ(shown(), step.captions) << step.now.toString().toStdString();
        EXPECT_EQ(panel->finishTimer()->interval(), step.nextLookMs)
            << step.now.toString().toStdString();
    }
    // After 13 March at 21:00:01, the choir shows its 20 March occurrence first.
    EXPECT_EQ(panel->finish(0), QDateTime(QDate(2024, 3, 20), QTime(21, 0)));
}

} // namespace
