// Subscribed calendars against a stand-in web server on the loopback: the
// settings section, downloads, the offline copy, a changed calendar, failures
// and their notices, and the calendar's views beside the user's own events.
#include "core/IniDocument.h"
#include "organizer/CalendarSubscription.h"
#include "organizer/EventActions.h"
#include "organizer/EventEditorDialog.h"
#include "organizer/SchedulerControl.h"
#include "organizer/SubscribedCalendars.h"
#include "organizer/SubscriptionsDialog.h"
#include "tests/feeds/StandInServer.h"
#include "tests/organizer/QStringPrinter.h"
#include "tests/organizer/SchedulerWindowFixture.h"

#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Opens the named file under the ics folder of LF_ORGANIZER_FIXTURES. A file that won't open fails
// the test with its name, yet still returns, and the readAll of an unopened QFile is an empty
// array.
QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(LF_ORGANIZER_FIXTURES "/ics/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Runs the event loop in slices of at most 20 ms until done holds or maxMs runs out. It asks
// done() once more at the end, so a condition that turned true right at the deadline still counts.
// A condition that is already true returns at once, so maxMs bounds the wait and never sets its
// pace.
bool settle(const std::function<bool()>& done, int maxMs = 10000)
{
    const QDeadlineTimer deadline(maxMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Until no run of any calendar goes on.
bool runsDone(const SubscribedCalendars& calendars)
{
    // Both checks are needed: every calendar's running flag must be clear and runningWorkers()
    // must report zero. The result is false if that state is not reached within settle's 10 s.
    return settle([&] {
        for (const auto& calendar : calendars.calendars())
            if (calendar.running)
                return false;
        return calendars.runningWorkers() == 0;
    });
}

// Keeps only rows whose parentId is 0, so the rows tied to a series are left out. The Family
// fixture gives four rows but only two captions this way.
QStringList captions(const std::vector<CalendarEvent>& rows)
{
    QStringList captions;
    for (const CalendarEvent& row : rows)
        if (row.parentId == 0)
            captions << row.caption;
    return captions;
}

// Reads a hand-edited Subscriptions section, checks which entries are kept, dropped or repaired,
// then writes a shorter list back into the same document.
TEST(SubscriptionSettingsTest, HandEditedSectionIsReadAndWrittenBackInPlace)
{
    // The five entries cover these cases: a webcal address, an entry with no name and Refresh 0,
    // an ftp address, Refresh 1, and a name with no Url. The Sheduler and Services sections around
    // them must come through the write untouched.
    IniDocument document = IniDocument::parse(
        "[Sheduler]\nPrevPeriod=PWeek\n[Subscriptions]\nCount=5\n"
        "Name1=Family\nUrl1=webcal://calendar.example.com/family.ics\nRefresh1=30\n"
        "Url2=https://holidays.example.org/de.ics\nRefresh2=0\n"
        "Name3=Broken\nUrl3=ftp://example.com/x.ics\n"
        "Name4=Often\nUrl4=http://example.net/often.ics\nRefresh4=1\n"
        "Name5=Missing\n[Services]\nProbeHost=127.0.0.1\n");
    QStringList problems;
    std::vector<CalendarSubscription> read = SubscriptionSettings::read(document, &problems);
    // The nameless entry takes its host as name, and its refresh of 0 becomes 60. Refresh 1 is
    // raised to 5. The ftp entry and the entry without an address are not kept.
    const std::vector<CalendarSubscription> expected = {
        {"Family", "webcal://calendar.example.com/family.ics", 30},
        {"holidays.example.org", "https://holidays.example.org/de.ics", 60},
        {"Often", "http://example.net/often.ics", 5},
    };
    EXPECT_EQ(read, expected);
    // One problem is reported for each entry that was not kept. They are joined into the failure
    // message so a wrong count shows which ones.
    EXPECT_EQ(problems.size(), 2) << problems.join(QLatin1Char('\n')).toStdString();
    // A webcal address is downloaded over https and falls back to plain http. An https address
    // gets an empty fallback.
    EXPECT_EQ(read[0].downloadUrl(), QStringLiteral("https://calendar.example.com/family.ics"));
    EXPECT_EQ(read[0].fallbackUrl(), QStringLiteral("http://calendar.example.com/family.ics"));
    EXPECT_TRUE(read[1].fallbackUrl().isEmpty());

    // Keys kept in place, new ones at the section's end, those of entries
    // no longer there gone; the other sections as they were.
    read.erase(read.begin());
    // After the erase, former entries 2 and 4 are renumbered 1 and 2. Name1, Url1 and Refresh1
    // take over the old Name1/Url1/Refresh1 lines, Url2 and Refresh2 reuse their own lines, Name2
    // is appended at the section's end, and every key numbered 3 to 5 disappears.
    SubscriptionSettings::write(document, read);
    EXPECT_EQ(
        QString::fromUtf8(document.serialize()),
        QStringLiteral("[Sheduler]\nPrevPeriod=PWeek\n[Subscriptions]\nCount=2\n"
                       "Name1=holidays.example.org\nUrl1=https://holidays.example.org/de.ics\n"
                       "Refresh1=60\nUrl2=http://example.net/often.ics\nRefresh2=5\nName2=Often\n"
                       "[Services]\nProbeHost=127.0.0.1\n"));
}

// Each test gets a clock fixed at 2024-03-11 10:00 and a server that answers /family.ics with the
// webmail-export fixture as text/calendar.
class SubscriptionTest : public ::testing::Test
{
protected:
    SubscriptionTest() : m_clock(QDateTime(QDate(2024, 3, 11), QTime(10, 0)))
    {
        m_server.answer(
            "/family.ics",
            StandInServer::Answer{200, fixtureBytes("webmail-export.ics"), "text/calendar"});
    }
    QString settingsPath() const { return m_folder.filePath("lanternfly-desktop.INI"); }
    // Each instance reads the settings file in the test folder, caches into the folder path with a
    // trailing slash, and probes 127.0.0.1. When offline, it uses StandInServer::closedPort() in
    // place of the server's port. The clock, services and m_netErrorShown are shared by reference,
    // so two instances built in one test see the same time and the same recorded balloons.
    std::unique_ptr<SubscribedCalendars> calendars(bool online)
    {
        return std::make_unique<SubscribedCalendars>(
            SubscribedCalendars::Setup{settingsPath(), m_folder.path() + QLatin1Char('/'),
                                       QStringLiteral("127.0.0.1"),
                                       online ? m_server.port() : StandInServer::closedPort()},
            m_netErrorShown, m_services, m_clock);
    }
    QString address(const char* path) const
    {
        return QStringLiteral("http://%1%2").arg(m_server.host(), QLatin1String(path));
    }
    // Joins each balloon's title and text with " | " so one comparison checks both.
    QStringList balloonTexts() const
    {
        QStringList texts;
        for (const auto& balloon : m_services.balloons())
            texts << balloon.title + QStringLiteral(" | ") + balloon.text;
        return texts;
    }

    TestFolder m_folder;
    FakeClock m_clock;
    RecordingServices m_services;
    // Shared by every instance built by calendars(); the first test clears it before building its
    // offline instance.
    bool m_netErrorShown = false;
    StandInServer m_server;
};

TEST_F(SubscriptionTest, CalendarIsDownloadedFollowsChangesAndShowsItsCopyOffline)
{
    // The Family entry refreshes every 30 minutes, which sets up the 10 and 21 minute steps below.
    m_folder.write("lanternfly-desktop.INI", "[Subscriptions]\nCount=1\nName1=Family\nUrl1=" +
                                                 address("/family.ics").toUtf8() +
                                                 "\nRefresh1=30\n");
    // The name is left empty, so the test relies on the cache file name being the same as the one
    // the Family entry with this address writes.
    const QString copy =
        m_folder.filePath(CalendarSubscription{"", address("/family.ics")}.cacheFileName());
    {
        auto online = calendars(true);
        // The first download is only expected after a tick; start() alone is not waited on.
        online->start();
        online->tick();
        ASSERT_TRUE(runsDone(*online));
        EXPECT_EQ(captions(online->subscribedRows()),
                  QStringList({"Swimming \U0001F3CA", "Good Friday"}));
        // Four rows hold two captions, so two rows belong to the Swimming series through a nonzero
        // parentId.
        ASSERT_EQ(online->subscribedRows().size(), 4u) << "with a moved and a removed occurrence";
        for (const CalendarEvent& row : online->subscribedRows()) {
            // Subscribed rows carry negative ids, the 1-based subscription number that
            // calendarName(1) also takes, and the colour at index 0.
            EXPECT_LT(row.id, 0);
            EXPECT_EQ(row.subscription, 1);
            EXPECT_EQ(row.labelColor, SubscribedCalendars::colorAt(0));
        }
        EXPECT_EQ(online->calendarName(1), QStringLiteral("Family"));
        EXPECT_TRUE(online->calendars()[0].status.startsWith(QStringLiteral("Updated")));
        // The offline copy holds exactly the downloaded bytes.
        EXPECT_EQ(m_folder.read(QFileInfo(copy).fileName()), fixtureBytes("webmail-export.ics"));
        EXPECT_TRUE(m_services.balloons().empty());

        // Not due again before its 30 minutes; then the publisher's change shows.
        QByteArray changed = fixtureBytes("webmail-export.ics");
        changed.replace("SUMMARY:Good Friday", "SUMMARY:Good Friday (school out)");
        m_server.answer("/family.ics", StandInServer::Answer{200, changed, "text/calendar"});
        // After 10 minutes the 30-minute refresh is not yet due, so the tick must not start a run;
        // this is checked at once, without waiting. At 10 + 21 = 31 minutes it is due.
        m_clock.advanceSecs(10 * 60);
        online->tick();
        EXPECT_FALSE(online->calendars()[0].running);
        m_clock.advanceSecs(21 * 60);
        online->tick();
        ASSERT_TRUE(runsDone(*online));
        EXPECT_EQ(captions(online->subscribedRows()),
                  QStringList({"Swimming \U0001F3CA", "Good Friday (school out)"}));

        // A broken answer: said once, the last good copy stays.
        m_server.answer("/family.ics", StandInServer::Answer{200, "<html>Sign in</html>"});
        // The same broken answer is fetched twice, yet only one balloon is expected.
        for (int run = 0; run < 2; ++run) {
            online->updateNow(0);
            ASSERT_TRUE(runsDone(*online));
        }
        EXPECT_EQ(balloonTexts(),
                  QStringList({"Calendar \u201cFamily\u201d not updated | The file is not an "
                               "iCalendar calendar: it has no BEGIN:VCALENDAR.\r\nIts last copy "
                               "is shown."}));
        EXPECT_EQ(captions(online->subscribedRows()).size(), 2);
        // The cache still holds the changed calendar, not the HTML answer.
        EXPECT_EQ(m_folder.read(QFileInfo(copy).fileName()), changed);
        EXPECT_EQ(m_services.balloons()[0].icon, SidebarServices::Error);
    }

    // The next start finds no network: the last good copy shows, and no
    // second notice comes while nothing was downloaded since.
    m_netErrorShown = false;
    // The online instance has gone out of scope; its balloons are cleared so only the offline
    // run's notices are counted.
    m_services.clear();
    auto offline = calendars(false);
    offline->start();
    offline->tick();
    ASSERT_TRUE(runsDone(*offline));
    EXPECT_EQ(captions(offline->subscribedRows()),
              QStringList({"Swimming \U0001F3CA", "Good Friday (school out)"}));
    // The first offline tick already fills the rows from the cached copy and sets the status to
    // Offline.
    EXPECT_EQ(offline->calendars()[0].status, QStringLiteral("Offline"));
    // The balloon list is checked only after this second, due tick. Exactly one notice covers both
    // failed attempts of this instance.
    m_clock.advanceSecs(31 * 60);
    offline->tick();
    ASSERT_TRUE(runsDone(*offline));
    EXPECT_EQ(balloonTexts(), QStringList({"Calendar \u201cFamily\u201d not updated | No "
                                           "connection to the Internet.\r\nIts last copy is "
                                           "shown."}));

    // Removed: gone from the settings, the events and the copy.
    EXPECT_TRUE(offline->remove(0).isEmpty());
    EXPECT_TRUE(offline->subscribedRows().empty());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(SubscriptionSettings::load(settingsPath()).empty());
    // The section stays in the file with Count=0 rather than being dropped.
    EXPECT_TRUE(m_folder.read("lanternfly-desktop.INI").contains("Count=0"));
}

TEST_F(SubscriptionTest, SubscribingChecksTheAddressAndTriesWebcalOverHttpsThenHttp)
{
    auto subscribed = calendars(true);
    subscribed->start();
    // Each refused address is paired with the exact message subscribe() must return for it.
    const struct
    {
        QString url;
        const char* error;
    } refused[] = {
        {QStringLiteral("ftp://example.com/x.ics"),
         "The address must begin with https://, http:// or webcal://."},
        {QStringLiteral("https:///nohost.ics"), "\u201chttps:///nohost.ics\u201d is not a web "
                                                "address."},
        {QString(), "No address was given."},
    };
    for (const auto& test : refused)
        EXPECT_EQ(subscribed->subscribe({QString(), test.url, 60}), QString::fromUtf8(test.error));

    const QString webcal = QStringLiteral("webcal://%1/family.ics").arg(m_server.host());
    // Asks for a refresh of 1 and no name, to check the raise to 5 and the name taken from the
    // host.
    EXPECT_TRUE(subscribed->subscribe({QString(), webcal, 1}).isEmpty());
    // A second subscription to the same address is refused even under another name, and the
    // message names the existing entry.
    EXPECT_EQ(subscribed->subscribe({QStringLiteral("Again"), webcal, 60}),
              QStringLiteral("\u201c%1\u201d is subscribed to already, as \u201c127.0.0.1\u201d.")
                  .arg(webcal));
    ASSERT_TRUE(runsDone(*subscribed));
    EXPECT_EQ(captions(subscribed->subscribedRows()).size(), 2);
    // Kept at once, the name from the host and the refresh raised to its least.
    const std::vector<CalendarSubscription> kept = SubscriptionSettings::load(settingsPath());
    ASSERT_EQ(kept.size(), 1u);
    // The entry is already in the settings file, written by subscribe() itself.
    EXPECT_EQ(kept[0], (CalendarSubscription{"127.0.0.1", webcal, 5}));
    // The refused second subscribe adds no request of its own.
    EXPECT_EQ(m_server.requests(), QStringList({"/family.ics"})) << "https failed, http answered";
}

TEST_F(SchedulerWindowTest, SubscribedCalendarShowsBesideLocalEventsReadOnly)
{
    // Berlin time holds for the whole test, so the fixture's times and the 9:00 event fall in the
    // expected slots.
    const ScopedTimeZone berlin("Europe/Berlin");
    StandInServer server;
    server.answer("/family.ics",
                  StandInServer::Answer{200, fixtureBytes("webmail-export.ics"), "text/calendar"});
    const QString settingsPath = m_folder.filePath("lanternfly-desktop.INI");
    // No Refresh key is given, and only the first download made by the tick below is awaited.
    m_folder.write("lanternfly-desktop.INI",
                   "[Subscriptions]\nCount=1\nName1=Family\nUrl1=http://" + server.host().toUtf8() +
                       "/family.ics\n");
    auto form = start();
    // The user's own week beside it.
    CalendarEvent own;
    own.start = QDateTime(QDate(2024, 3, 12), QTime(9, 0));
    own.finish = own.start.addSecs(90 * 60);
    own.caption = QStringLiteral("Dentist");
    // Tuesday 12 March, 9:00 to 10:30, in the same week as the subscribed series.
    form->store()->insert(own);
    bool netErrorShown = false;
    // The program folder serves as the cache folder, and the server's own port is used, so the
    // download succeeds.
    form->startSubscriptions(
        {settingsPath, m_globals.ProgramFolder, QStringLiteral("127.0.0.1"), server.port()},
        netErrorShown);
    SubscribedCalendars* calendars = form->subscriptions();
    calendars->tick();
    ASSERT_TRUE(runsDone(*calendars));

    form->resize(900, 620);
    form->show();
    SchedulerControl* scheduler = form->scheduler();
    // The order of the list is part of the check; index 1 below relies on Swimming coming second.
    scheduler->GoToDate(QDate(2024, 3, 12), ViewMode::Week);
    QStringList shown;
    for (const Occurrence& occurrence :
         scheduler->occurrences(scheduler->shownFrom(), scheduler->shownTo()))
        shown << occurrence.event.caption;
    EXPECT_EQ(shown, QStringList({"Dentist", "Swimming \U0001F3CA"}));
    shoot(*form, QStringLiteral("scheduler-subscribed-week"));

    // The panel counts the subscribed series by its next occurrence.
    form->panel()->OrgTimerTimer();
    EXPECT_TRUE(label(1)->text().contains(QStringLiteral("Dentist")));
    EXPECT_TRUE(label(2)->text().contains(QStringLiteral("Swimming")));

    // Opened to look at, never to change.
    const auto swimming = scheduler->occurrences(scheduler->shownFrom(), scheduler->shownTo())[1];
    QStringList seen;
    // Records each dialog's object name, checks that the event editor comes up read-only, and
    // rejects every dialog, so none of them stays modal.
    scheduler->actions().setDialogRunner([&](QDialog& dialog) {
        seen << dialog.objectName();
        if (dialog.objectName() == QLatin1String("EventEditorDialog")) {
            EXPECT_NE(dialog.findChild<QLabel*>(QStringLiteral("ReadOnlyNote")), nullptr);
            EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("EventOk")), nullptr);
            EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("SubjectEdit"))->isReadOnly());
            shootWidget(dialog, QStringLiteral("subscribed-event-read-only"));
        }
        return int(QDialog::Rejected);
    });
    // The event is opened, hit with the Delete key and rescheduled by an hour, yet only two
    // dialogs appear, and the series keeps both captions and its original slot.
    scheduler->actions().openOccurrence(swimming);
    scheduler->selectOccurrence(&swimming);
    QKeyEvent deleteKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(scheduler, &deleteKey);
    scheduler->actions().reschedule(swimming, swimming.start.addSecs(3600),
                                    swimming.finish.addSecs(3600));
    EXPECT_EQ(seen, QStringList({"EventEditorDialog", "ReadOnlyEvent"}));
    EXPECT_EQ(captions(calendars->subscribedRows()).size(), 2);
    EXPECT_EQ(scheduler->occurrences(swimming.start, swimming.finish).size(), 1u);
}

TEST_F(SchedulerWindowTest, SubscriptionsDialogSubscribesAndRemoves)
{
    StandInServer server;
    server.answer("/family.ics",
                  StandInServer::Answer{200, fixtureBytes("webmail-export.ics"), "text/calendar"});
    const QString settingsPath = m_folder.filePath("lanternfly-desktop.INI");
    auto form = start();
    bool netErrorShown = false;
    form->startSubscriptions(
        {settingsPath, m_globals.ProgramFolder, QStringLiteral("127.0.0.1"), server.port()},
        netErrorShown);
    QStringList steps;
    // One runner serves every dialog by its kind. The list dialog's Subscribe click runs the
    // SubscribeDialog through this same runner before click() returns, and Remove runs the message
    // box.
    const auto runner = [&](QDialog& dialog) {
        steps << dialog.objectName();
        if (auto* list = qobject_cast<SubscriptionsDialog*>(&dialog)) {
            // The nested SubscribeDialog fills in the address and the name, so once runs are done
            // the list shows one row named Family.
            dialog.findChild<QPushButton*>(QStringLiteral("Subscribe"))->click();
            EXPECT_TRUE(runsDone(*form->subscriptions()));
            EXPECT_EQ(list->list()->topLevelItemCount(), 1);
            EXPECT_EQ(list->list()->topLevelItem(0)->text(0), QStringLiteral("Family"));
            dialog.show();
            shootWidget(dialog, QStringLiteral("subscriptions-dialog"));
            // Remove acts on the selected row, so the row is selected first; the confirmation is
            // answered inside click().
            list->list()->topLevelItem(0)->setSelected(true);
            dialog.findChild<QPushButton*>(QStringLiteral("RemoveSubscription"))->click();
            EXPECT_EQ(list->list()->topLevelItemCount(), 0);
            return int(QDialog::Accepted);
        }
        if (dialog.objectName() == QLatin1String("SubscribeDialog")) {
            dialog.findChild<QLineEdit*>(QStringLiteral("SubscriptionAddress"))
                ->setText(QStringLiteral("http://%1/family.ics").arg(server.host()));
            dialog.findChild<QLineEdit*>(QStringLiteral("SubscriptionName"))
                ->setText(QStringLiteral("Family"));
            return int(QDialog::Accepted);
        }
        // This message box has no object name, which is why the recorded steps end with an empty
        // string.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            box->findChild<QAbstractButton*>(QStringLiteral("Confirm"))->click();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    form->showSubscriptions(runner);
    EXPECT_EQ(steps, QStringList({"SubscriptionsDialog", "SubscribeDialog", ""}));
    // Removing through the dialog clears both the settings file and the subscribed rows.
    EXPECT_TRUE(SubscriptionSettings::load(settingsPath).empty());
    EXPECT_TRUE(form->subscriptions()->subscribedRows().empty());
}

} // namespace
