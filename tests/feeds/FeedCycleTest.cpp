#include "core/LFGlobals.h"
#include "feeds/AdvertFeed.h"
#include "feeds/NewsFeed.h"
#include "feeds/WeatherFeed.h"
#include "tests/feeds/FeedsTestSupport.h"
#include "tests/feeds/StandInServer.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const std::string kWeatherPath = "/weather/local/ABCD0001";
const std::string kAdvertPath = "/lfdesktop/advert/index.php";

// Short limits so that a silent server costs the test half a second.
FetchLimits testLimits()
{
    FetchLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.totalTimeoutMs = 600;
    // The 64 KiB cap is what the "too large" case in BadWeatherAnswersNeverReplaceAGoodCache
    // exceeds with its 200 KiB answer.
    limits.maxBytes = 64 * 1024;
    return limits;
}

class FeedCycleTest : public ::testing::Test
{
protected:
    FeedCycleTest()
    {
        // All four folders point at the one temporary folder, so cache files such as Weater.xml
        // and News.xml land where the tests read them through m_folder.
        m_globals.ProgramFolder = m_folder.path() + "/";
        m_globals.UserConfigFolder = m_globals.ProgramFolder;
        m_globals.UserDataFolder = m_globals.ProgramFolder;
        m_globals.UserCacheFolder = m_globals.ProgramFolder;
        m_globals.CityID = "ABCD0001";
        m_globals.Provider = "Classic";
        m_globals.WeatherUnits = "C";
        m_globals.TimeZone = 0;
        // Icon 30 is blue and na is gray, so one pixel of the shown picture tells whether the
        // answer's icon code was found.
        QDir(m_folder.path()).mkpath("Images/Weather");
        QImage icon(8, 8, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        icon.save(m_folder.filePath("Images/Weather/30.png"));
        icon.fill(Qt::gray);
        icon.save(m_folder.filePath("Images/Weather/na.png"));
    }

    ServiceAddresses addresses(bool online)
    {
        ServiceAddresses result;
        result.WeatherHost = m_server.host();
        result.WeatherSiteHost = "site.example";
        result.AdvertHost = m_server.host();
        result.ProbeHost = "127.0.0.1";
        // Being offline is simulated only through the probe, which is pointed at a closed port
        // while the feed hosts stay on the live server.
        result.ProbePort = online ? m_server.port() : StandInServer::closedPort();
        return result;
    }

    // Each feed gets a panel and an option menu of its own, as on the sidebar.
    template <class Feed> std::unique_ptr<Feed> make(bool online)
    {
        return makeWith<Feed>(addresses(online));
    }
    template <class Feed> std::unique_ptr<Feed> makeWith(const ServiceAddresses& target)
    {
        // The fixture, not the feed, owns panels and menus, and they outlive a reset feed. This is
        // why label() searches the newest panel first.
        m_panels.push_back(std::make_unique<QWidget>());
        m_menus.push_back(std::make_unique<QMenu>());
        // Close is added before the feed is made. OptionMenuTimersAndOverlappingRuns expects the
        // feed's own items to be placed ahead of it.
        m_menus.back()->addAction("Close")->setObjectName("Close");
        auto feed = std::make_unique<Feed>(m_globals, m_services, target, m_panels.back().get(),
                                           m_menus.back().get(), nullptr);
        // Without this stop, the feed's own timer could start runs that the test did not ask for
        // and disturb the request counts.
        feed->downloadTimer()->stop(); // the test decides when a run starts
        feed->setFetchLimits(testLimits());
        return feed;
    }
    QMenu& menu() const { return *m_menus.back(); }

    // Processes events until the feed's workers have ended, at most ms.
    static bool settle(const FeedPanel& feed, int ms = 10000)
    {
        // The 10 ms timer keeps events coming, so WaitForMoreEvents wakes to recheck the worker
        // count and the deadline even when nothing else happens.
        QTimer wake;
        wake.start(10);
        QDeadlineTimer deadline(ms);
        while (feed.runningWorkers() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // One more pass delivers whatever the last worker posted as it ended.
        QCoreApplication::processEvents();
        return feed.runningWorkers() == 0;
    }

    QString text(const char* name) const
    {
        const auto* found = label(name);
        // A placeholder instead of a null dereference, so a missing label fails the comparison
        // with its name in the message.
        return found ? found->text() : QString("(missing %1)").arg(name);
    }
    // The label of the feed made last that has one of that name.
    QLabel* label(const char* name) const
    {
        // Reverse order makes a feed made later shadow an earlier one's labels of the same name.
        for (auto panel = m_panels.rbegin(); panel != m_panels.rend(); ++panel) {
            if (auto* found = (*panel)->findChild<QLabel*>(name))
                return found;
        }
        return nullptr;
    }

    TestFolder m_folder;
    LFGlobals m_globals;
    RecordingServices m_services;
    StandInServer m_server;
    std::vector<std::unique_ptr<QWidget>> m_panels;
    std::vector<std::unique_ptr<QMenu>> m_menus;
};

TEST_F(FeedCycleTest, WeatherOnlineShowsValuesAndKeepsTheAnswer)
{
    m_server.answer(kWeatherPath, fixture("weather.xml"));
    auto feed = make<WeatherFeed>(true);
    // Set beforehand, so the test shows that a successful run clears the shared notice flag.
    m_globals.NetErrorShown = true;
    feed->WeatherTimerTimer();
    ASSERT_TRUE(settle(*feed));

    EXPECT_EQ(text("TempLabel"), QString::fromUtf8("21°C"));
    EXPECT_EQ(text("HumidLabel"), "64 %");
    EXPECT_EQ(label("WeatherPIC")->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_TRUE(text("WIsLoading").isEmpty());
    EXPECT_FALSE(feed->indicatorTimer()->isActive());
    EXPECT_FALSE(m_globals.NetErrorShown);
    EXPECT_TRUE(m_services.balloons().empty());
    // The cache name is spelled Weater.xml, as the feed writes it.
    EXPECT_TRUE(QFile::exists(m_folder.filePath("Weater.xml")));
    ASSERT_EQ(m_server.requests().size(), 1);
    // The exact request, query included, is compared, so any change in parameter order or spelling
    // fails here.
    EXPECT_EQ(m_server.requests()[0],
              "/weather/local/ABCD0001?cc=*&dayf=1&prod=xoap&link=xoap&par=4718203956"
              "&key=a3d9e1b07c52f84e&unit=m");

    // Expand builds its page from WeatherSiteHost and the city, not from the host the data came
    // from.
    feed->WExpandClick();
    EXPECT_EQ(m_services.opened(),
              QStringList{"http://site.example/outlook/travel/businesstraveler/local/ABCD0001"});
}

TEST_F(FeedCycleTest, PublicProviderWithoutACityAsksForOneAndNothingElse)
{
    m_globals.Provider = "OpenMeteo";
    // Neither an empty ID nor a classic code gives this provider a city, unlike the
    // latitude,longitude pair the next test uses.
    for (const char* city : {"", "ABCD0001"}) {
        m_globals.CityID = city;
        auto feed = make<WeatherFeed>(true);
        int configure = 0;
        QObject::connect(feed.get(), &FeedPanel::configureRequested, [&] { ++configure; });
        feed->WeatherTimerTimer();
        // No worker is started at all, so there is nothing to settle and the checks can follow at
        // once.
        EXPECT_EQ(feed->runningWorkers(), 0) << city;
        EXPECT_TRUE(feed->choosingCity()) << city;
        EXPECT_EQ(text("ChooseCity"), "Choose your city");
        EXPECT_TRUE(label("TempLabel")->isHidden());
        EXPECT_TRUE(label("WExpand")->isHidden());
        EXPECT_FALSE(feed->indicatorTimer()->isActive());
        // A click on it opens the Weather tab of the settings.
        QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the release synchronously; the release alone is enough to raise
        // configureRequested.
        QCoreApplication::sendEvent(label("ChooseCity"), &press);
        EXPECT_EQ(configure, 1) << city;
    }
    // Over both city values, not a single request reached the server.
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(m_services.balloons().empty());
    EXPECT_FALSE(m_globals.NetErrorShown);
}

TEST_F(FeedCycleTest, PublicProviderFillsThePanelAndExpandOpensTheForecastPage)
{
    m_server.answer("/v1/forecast", fixture("openmeteo-forecast.json"));
    ServiceAddresses target = addresses(true);
    target.OpenMeteoForecastUrl = QString("http://%1/v1/forecast").arg(m_server.host());
    m_globals.Provider = "OpenMeteo";
    m_globals.CityID = "52.5244,13.4105";
    m_globals.CityName = "Berlin, Land Berlin, Germany";
    auto feed = makeWith<WeatherFeed>(target);
    // For this provider, Expand opens the page set here rather than one built from the site host.
    feed->setForecastPage("http://127.0.0.1:4999/weather");
    feed->WeatherTimerTimer();
    ASSERT_TRUE(settle(*feed));
    EXPECT_FALSE(feed->choosingCity());
    EXPECT_FALSE(label("TempLabel")->isHidden());
    EXPECT_EQ(text("TempLabel"), QString::fromUtf8("13°C"));
    EXPECT_EQ(text("HumidLabel"), "58 %");
    EXPECT_EQ(label("WeatherPIC")->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_TRUE(m_services.balloons().empty());
    // Each provider keeps its own cache file; the classic Weater.xml is not written by this one.
    EXPECT_TRUE(QFile::exists(m_folder.filePath("Weather-OpenMeteo.json")));
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Weater.xml")));
    feed->WExpandClick();
    EXPECT_EQ(m_services.opened(), QStringList{"http://127.0.0.1:4999/weather"});
}

TEST_F(FeedCycleTest, RightToLeftEditionsAndFeedsAreLaidOutFromTheRight)
{
    const QByteArray arabic =
        QString::fromUtf8("<rss><channel><item><title>\u0623\u062e\u0628\u0627\u0631 "
                          "\u0627\u0644\u064a\u0648\u0645</title>"
                          "<link>https://n.example/1</link><description>\u0646\u0635</description>"
                          "<pubDate>Mon, 14 May 2007 09:00:00 GMT</pubDate></item></channel></rss>")
            .toUtf8();
    const QByteArray latin("<rss><channel><item><title>Markets</title><link>https://n.example/2"
                           "</link><description>Up</description><pubDate>Mon, 14 May 2007 "
                           "08:00:00 GMT</pubDate></item></channel></rss>");
    const struct
    {
        const char* language;
        const QByteArray* feed;
        // With ownFeed the same address also goes into the target's NewsFeed, making it the user's
        // own feed. Its direction then follows the text, not the edition's language.
        bool ownFeed;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"Arabic", &latin, false, Qt::RightToLeft}, // the edition decides
        {"Persian", &arabic, false, Qt::RightToLeft},
        {"Pashto", &latin, false, Qt::RightToLeft},
        {"World", &arabic, false, Qt::RightToLeft}, // and so does the text
        {"World", &latin, false, Qt::LeftToRight},
        {"Arabic", &latin, true, Qt::LeftToRight}, // a feed of one's own is not the edition
    };
    for (const auto& c : cases) {
        m_server.answer("/feed", *c.feed);
        m_globals.DefLanguage = c.language;
        m_globals.NewsLocation = QString("http://%1/feed").arg(m_server.host());
        ServiceAddresses target = addresses(true);
        // The language's address and the own feed are the same URL, so only the role of the
        // address differs between cases.
        if (c.ownFeed)
            target.NewsFeed = m_globals.NewsLocation;
        auto feed = makeWith<NewsFeed>(target);
        feed->NewsTimerTimer();
        ASSERT_TRUE(settle(*feed));
        for (const char* name : {"NTITLE1", "NCONTENT1", "NTIME1"})
            EXPECT_EQ(label(name)->layoutDirection(), c.direction) << c.language << " " << name;
    }
    // Drawn from the right edge: the title's ink lies in the label's right half.
    QLabel* title = label("NTITLE1");
    // After setLayoutDirection, the last case's left-to-right label is drawn with its text aligned
    // to the right.
    title->setLayoutDirection(Qt::RightToLeft);
    title->setText("Markets");
    const QImage drawn = title->grab().toImage();
    // Starting at the width means no ink found yet. The top-left pixel serves as the background
    // colour, since the text is taken not to reach that corner.
    int leftmost = drawn.width();
    for (int x = 0; x < drawn.width(); ++x) {
        for (int y = 0; y < drawn.height(); ++y) {
            if (drawn.pixelColor(x, y) != drawn.pixelColor(0, 0))
                leftmost = std::min(leftmost, x);
        }
    }
    // The leftmost ink lies past the middle only if the text starts from the right edge.
    EXPECT_GT(leftmost, drawn.width() / 2);
}

TEST_F(FeedCycleTest, WeatherOfflineUsesTheCacheBesideTheProgram)
{
    m_folder.write("Weater.xml", fixture("weather.xml"));
    auto feed = make<WeatherFeed>(false);
    const QString elsewhere = QDir::currentPath();
    // Moving the working directory shows that the cache is found through ProgramFolder, not
    // through a path relative to where the program starts.
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath())); // an autostart begins elsewhere
    feed->WeatherTimerTimer();
    ASSERT_TRUE(settle(*feed));
    QDir::setCurrent(elsewhere);

    EXPECT_EQ(text("TempLabel"), QString::fromUtf8("21°C"));
    // The title and balloon text are compared exactly as the feed spells them.
    EXPECT_EQ(m_services.titles(), QStringList{"Error of recieving weather!"});
    EXPECT_EQ(m_services.balloons()[0].text,
              "Bad connection to Internet\r\nPlease, check up connection to the Internet.\r\n"
              "Last successful downloaded weather used.");
    // The cached values count as data shown, but the weather has not
    // downloaded since it told of its failure: later offline runs stay silent.
    EXPECT_FALSE(m_globals.NetErrorShown);
    // A second offline run gives no further balloon, although NetErrorShown stayed false after the
    // first.
    feed->WeatherTimerTimer();
    ASSERT_TRUE(settle(*feed));
    EXPECT_EQ(m_services.balloons().size(), 1u);
}

TEST_F(FeedCycleTest, ACacheOfTheOtherUnitIsShownConverted)
{
    // One run of a weather feed under the unit given; the temperature it shows.
    const auto shown = [this](bool online, const char* units) {
        // Each call makes a new feed under the given unit, so the next offline call reads the
        // cache the previous online call left.
        m_globals.WeatherUnits = units;
        auto feed = make<WeatherFeed>(online);
        feed->WeatherTimerTimer();
        return settle(*feed) ? text("TempLabel") : QString("(still running)");
    };
    m_server.answer(kWeatherPath, fixture("weather.xml"));
    EXPECT_EQ(shown(true, "C"), QString::fromUtf8("21°C"));
    // 21 degrees Celsius cached, shown under Fahrenheit: 21 × 9/5 + 32 = 69.8, rounded to 70.
    EXPECT_EQ(shown(false, "F"), QString::fromUtf8("70°F"));

    // A cache kept in Fahrenheit, back under Celsius.
    m_server.answer(kWeatherPath, QByteArray("<weather><cc><tmp>-4</tmp><hmid>80</hmid>"
                                             "<icon>30</icon></cc></weather>"));
    EXPECT_EQ(shown(true, "F"), QString::fromUtf8("-4°F"));
    // -4 degrees Fahrenheit cached, shown under Celsius: (-4 - 32) × 5/9 = -20.
    EXPECT_EQ(shown(false, "C"), QString::fromUtf8("-20°C"));
}

TEST_F(FeedCycleTest, AFeedThatKeepsFailingTellsOnceWhileOthersSucceed)
{
    m_server.answer("/feed", fixture("rss-real-world.xml"));
    m_globals.NewsLocation = QString("http://%1/feed").arg(m_server.host());
    // The adverts fail with status 500 in every round while the news keeps succeeding.
    m_server.answer(kAdvertPath, StandInServer::Answer{500, "down"});
    auto news = make<NewsFeed>(true);
    auto ads = make<AdvertFeed>(true);
    for (int round = 0; round < 3; ++round) {
        news->NewsTimerTimer();
        ASSERT_TRUE(settle(*news));
        ads->AdTimerTimer();
        ASSERT_TRUE(settle(*ads));
    }
    // Three failed advert rounds give a single "Error!" title.
    EXPECT_EQ(m_services.titles(), QStringList{"Error!"});
    EXPECT_FALSE(m_globals.NetErrorShown); // the news still clears the shared notice

    // Once the adverts have come through, their next failure is told again.
    m_server.answer(kAdvertPath, QByteArray("<ads><a><TITLE>One</TITLE><LINK>http://x/1</LINK>"
                                            "<CONTENT>B</CONTENT></a></ads>"));
    // This success re-arms the advert notice, so the 500 that follows is told once more.
    ads->AdTimerTimer();
    ASSERT_TRUE(settle(*ads));
    m_server.answer(kAdvertPath, StandInServer::Answer{500, "down"});
    ads->AdTimerTimer();
    ASSERT_TRUE(settle(*ads));
    EXPECT_EQ(m_services.titles(), (QStringList{"Error!", "Error!"}));
}

TEST_F(FeedCycleTest, OnlyTheNewestOfOverlappingRunsIsShownAndKept)
{
    // The run before Save fetches the old language slowly; the one after, the
    // new language at once.
    m_server.answer("/old.rss", StandInServer::Answer{200, fixture("rss-real-world.xml"),
                                                      "text/xml", std::chrono::milliseconds(400)});
    m_server.answer("/new.rss", QByteArray("<rss><channel><item><title>Neu</title><link>http://n/1"
                                           "</link><description>d</description><pubDate>Mon, "
                                           "14 May 2007 07:00:00 GMT</pubDate></item></channel>"
                                           "</rss>"));
    // The first run waits 400 ms for its answer while the second gets its answer at once. The late
    // first result must not overwrite the labels, the link or News.xml.
    m_globals.NewsLocation = QString("http://%1/old.rss").arg(m_server.host());
    auto feed = make<NewsFeed>(true);
    feed->NewsTimerTimer();
    m_globals.NewsLocation = QString("http://%1/new.rss").arg(m_server.host());
    feed->NewsTimerTimer();
    ASSERT_TRUE(settle(*feed));
    // Both runs really went out; the older one's result was dropped, not its request.
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(text("NTITLE1"), "Neu");
    EXPECT_EQ(m_globals.NewsLink1, "http://n/1");
    // The real-world fixture gives three rows and the new feed one, so a single row shows the old
    // run's table was not kept.
    ASSERT_EQ(feed->newsTable().rows().size(), 1u);
    EXPECT_TRUE(m_folder.read("News.xml").contains("Neu"));
    EXPECT_TRUE(m_services.balloons().empty());
}

TEST_F(FeedCycleTest, ProbeAsksTheProxyWhereDownloadsGoThroughOne)
{
    // Only the proxy is reachable; the probe's own target is not.
    HttpFetcher fetcher("127.0.0.1", StandInServer::closedPort(), testLimits());
    // With no proxy set, the probe's own target is a closed port and it reports no connection.
    EXPECT_FALSE(fetcher.InternetAvailable());
    qputenv("http_proxy", QString("http://%1/").arg(m_server.host()).toUtf8());
    const bool throughProxy = fetcher.InternetAvailable();
    // The variable is unset before the check, so a failing expectation cannot leave it set for
    // later tests.
    qunsetenv("http_proxy");
    EXPECT_TRUE(throughProxy);
}

TEST_F(FeedCycleTest, FeedLinksOpenOnlyAsWebAddresses)
{
    // The first item links to a local file and the second to https. Only the https link may open.
    m_server.answer("/feed", QByteArray("<rss><channel>"
                                        "<item><title>a</title><link>file:///etc/passwd</link>"
                                        "<pubDate>Mon, 14 May 2007 09:00:00 GMT</pubDate></item>"
                                        "<item><title>b</title><link>https://n.example/b</link>"
                                        "<pubDate>Mon, 14 May 2007 08:00:00 GMT</pubDate></item>"
                                        "</channel></rss>"));
    m_globals.NewsLocation = QString("http://%1/feed").arg(m_server.host());
    auto news = make<NewsFeed>(true);
    news->NewsTimerTimer();
    ASSERT_TRUE(settle(*news));
    news->NTITLE1Click();
    news->NTITLE2Click();

    // Neither advert link has a web scheme, one a local path and one smb, so the advert clicks
    // must open nothing.
    m_server.answer(kAdvertPath,
                    QByteArray("<ads><a><TITLE>1</TITLE><LINK>/usr/bin/xterm</LINK>"
                               "<CONTENT>B</CONTENT></a><b><TITLE>2</TITLE><LINK>"
                               "smb://host/share</LINK><CONTENT>B</CONTENT></b></ads>"));
    auto ads = make<AdvertFeed>(true);
    ads->AdTimerTimer();
    ASSERT_TRUE(settle(*ads));
    ads->AdTitleClick();
    ads->AdTitle2Click();
    EXPECT_EQ(m_services.opened(), QStringList{"https://n.example/b"});
}

TEST_F(FeedCycleTest, DamagedCacheOfflineShowsNoValuesAndIsKept)
{
    // The explicit length of 23 keeps the NUL and 0xFF bytes and cuts the data inside the last
    // tag; without it the array would end at the NUL.
    const QByteArray damaged("<weather><cc><tmp>2\x00\xff<icon>", 23);
    m_folder.write("Weater.xml", damaged);
    auto feed = make<WeatherFeed>(false);
    feed->WeatherTimerTimer();
    ASSERT_TRUE(settle(*feed));
    EXPECT_EQ(text("TempLabel"), "--");
    // A cache that cannot be read is left byte for byte as it was, not deleted or rewritten.
    EXPECT_EQ(m_folder.read("Weater.xml"), damaged);
}

TEST_F(FeedCycleTest, OneNoticeAcrossFeedsUntilDataIsShownAgain)
{
    auto weather = make<WeatherFeed>(false);
    auto news = make<NewsFeed>(false);
    weather->WeatherTimerTimer();
    ASSERT_TRUE(settle(*weather));
    weather->WeatherTimerTimer();
    ASSERT_TRUE(settle(*weather));
    // The news run also fails with no cache, but the notice already shown by the weather keeps it
    // silent.
    news->NewsTimerTimer(); // no cache either: an error, but silent now
    ASSERT_TRUE(settle(*news));
    EXPECT_EQ(m_services.titles(), QStringList{"Error of recieving weather!"});
    EXPECT_EQ(text("TempLabel"), "--");
    EXPECT_TRUE(m_globals.NetErrorShown);

    // A successful run re-arms the notice.
    weather.reset();
    m_server.answer(kWeatherPath, fixture("weather.xml"));
    weather = make<WeatherFeed>(true);
    weather->WeatherTimerTimer();
    ASSERT_TRUE(settle(*weather));
    EXPECT_FALSE(m_globals.NetErrorShown);
    // A 500 from the server online gives the "Error!" title with its own balloon text, not the
    // offline one.
    m_server.answer(kWeatherPath, StandInServer::Answer{500, "oops"});
    weather->WeatherTimerTimer();
    ASSERT_TRUE(settle(*weather));
    EXPECT_EQ(m_services.titles(), (QStringList{"Error of recieving weather!", "Error!"}));
    EXPECT_EQ(m_services.balloons()[1].text, "Error of recieving weather.");
}

TEST_F(FeedCycleTest, BadWeatherAnswersNeverReplaceAGoodCache)
{
    const QByteArray good = fixture("weather.xml");
    // These servers stand for hosts that never answer and ones that drop the connection part way
    // through. They are used through otherHost instead of m_server.
    SilentServer silent;
    ResettingServer resetting;
    const QString silentHost = silent.host();
    const QString resettingHost = resetting.host();
    const struct
    {
        const char* what;
        StandInServer::Answer answer;
        const QString* otherHost;
    } cases[] = {
        {"empty", {200, ""}, nullptr},
        {"html", {200, "<html><body>Maintenance<br></body></html>", "text/html"}, nullptr},
        {"error document", {200, "<error><err>Invalid key</err></error>"}, nullptr},
        {"truncated", {200, good.left(good.size() / 2)}, nullptr},
        {"too large",
         {200, "<weather><cc>" + QByteArray(200 * 1024, ' ') + "</cc></weather>"},
         nullptr},
        {"server error", {503, good}, nullptr},
        {"bad icon", {200, "<weather><cc><tmp>1</tmp><icon>sun</icon></cc></weather>"}, nullptr},
        {"binary junk", {200, QByteArray("\x00\xff<\x01weather\xfe", 11)}, nullptr},
        {"never answers", {}, &silentHost},
        {"resets mid-answer", {}, &resettingHost},
    };
    for (const auto& c : cases) {
        m_folder.write("Weater.xml", good);
        // The flag is cleared for each case, so each case must set it again by its own failure.
        m_globals.NetErrorShown = false;
        m_server.answer(kWeatherPath, c.answer);
        ServiceAddresses target = addresses(true);
        if (c.otherHost)
            target.WeatherHost = *c.otherHost;
        auto feed = makeWith<WeatherFeed>(target);
        QElapsedTimer clock;
        clock.start();
        feed->WeatherTimerTimer();
        ASSERT_TRUE(settle(*feed)) << c.what;
        // Each bad answer, the silent host included, must end within the short test limits, well
        // under 5 s.
        EXPECT_LT(clock.elapsed(), 5000) << c.what;
        EXPECT_EQ(m_folder.read("Weater.xml"), good) << c.what;
        // After a failed online run the new panel shows "--"; the good cache is not shown in its
        // place, unlike in the offline tests.
        EXPECT_EQ(text("TempLabel"), "--") << c.what;
        EXPECT_TRUE(m_globals.NetErrorShown) << c.what;
        // value() yields an empty string when there is no title at all, so that case fails the
        // comparison instead of indexing past the end.
        EXPECT_EQ(m_services.titles().value(m_services.titles().size() - 1), "Error!") << c.what;
    }
}

TEST_F(FeedCycleTest, RedirectsAreFollowed)
{
    m_server.answer("/moved.xml", fixture("weather.xml"));
    StandInServer::Answer redirect{302, ""};
    // The relative Location leads to a second path on the same server, which serves the real
    // answer.
    redirect.location = "/moved.xml";
    m_server.answer(kWeatherPath, redirect);
    auto feed = make<WeatherFeed>(true);
    feed->WeatherTimerTimer();
    ASSERT_TRUE(settle(*feed));
    EXPECT_EQ(text("TempLabel"), QString::fromUtf8("21°C"));
}

TEST_F(FeedCycleTest, NewsShowsTheTwoNewestWithTheUsersZone)
{
    m_server.answer("/world.rss", fixture("rss-real-world.xml"));
    m_globals.NewsLocation = QString("http://%1/world.rss").arg(m_server.host());
    // A zone of 3 moves the feed's 10:15 to 13:15 and its 08:30 to 11:30.
    m_globals.TimeZone = 3;
    auto feed = make<NewsFeed>(true);
    // The title slot is disabled until a run has put a headline into it.
    EXPECT_FALSE(label("NTITLE1")->isEnabled());
    feed->NewsTimerTimer();
    ASSERT_TRUE(settle(*feed));

    // 10:15 and 08:30 in the feed (the zone of the feed is ignored).
    EXPECT_EQ(text("NTIME1"), "13:15");
    EXPECT_EQ(text("NTITLE1"), QString::fromUtf8("Größte Brücke der Stadt eröffnet — 橋"));
    EXPECT_EQ(text("NCONTENT1"), "Ceremony at dawn");
    EXPECT_EQ(text("NTIME2"), "11:30");
    EXPECT_EQ(text("NTITLE2"), "Rivers riseacross the valley");
    EXPECT_TRUE(label("NTITLE1")->isEnabled());
    EXPECT_EQ(m_globals.NewsLink1, "http://news.example.org/world/2");
    // Three items are kept in the table although only two slots are shown.
    EXPECT_EQ(feed->newsTable().rows().size(), 3u);
    EXPECT_TRUE(QFile::exists(m_folder.filePath("News.xml")));
    EXPECT_TRUE(m_services.balloons().empty());
    // The second slot opens the second item's link, not NewsLink1.
    feed->NTITLE2Click();
    EXPECT_EQ(m_services.opened(), QStringList{"http://news.example.org/world/1"});

    // A user's own feed from [Services] stands in for the language's.
    m_server.answer("/mine.rdf", fixture("rdf-real-world.xml"));
    ServiceAddresses own = addresses(true);
    // The user's own RDF feed replaces NewsLocation. With zone 3, its 14:45 comes from 11:45 in
    // the feed.
    own.NewsFeed = QString("http://%1/mine.rdf").arg(m_server.host());
    feed.reset();
    auto mine = makeWith<NewsFeed>(own);
    mine->NewsTimerTimer();
    ASSERT_TRUE(settle(*mine));
    EXPECT_EQ(text("NTITLE1"), "Zweite Meldung");
    EXPECT_EQ(text("NTIME1"), "14:45");
}

TEST_F(FeedCycleTest, NewsFailuresKeepTheSlotsAndTheCache)
{
    m_server.answer("/feed", fixture("rss-real-world.xml"));
    m_globals.NewsLocation = QString("http://%1/feed").arg(m_server.host());
    auto feed = make<NewsFeed>(true);
    feed->NewsTimerTimer();
    ASSERT_TRUE(settle(*feed));
    const QByteArray cache = m_folder.read("News.xml");
    ASSERT_FALSE(cache.isEmpty());

    // In turn: an Atom feed, an item without link or date, an empty channel, and text that is not
    // XML.
    for (const char* answer : {
             "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>x</title></entry></feed>",
             "<rss><channel><item><title>x</title></item></channel></rss>",
             "<rss><channel/></rss>",
             "not xml at all",
         }) {
        m_globals.NetErrorShown = false;
        m_server.answer("/feed", QByteArray(answer));
        feed->NewsTimerTimer();
        ASSERT_TRUE(settle(*feed)) << answer;
        EXPECT_EQ(m_services.titles().value(m_services.titles().size() - 1), "Error!") << answer;
        // Each rejected answer leaves the earlier headline, link and cache, and stops the loading
        // indicator.
        EXPECT_EQ(text("NTIME1"), "10:15") << answer;
        EXPECT_EQ(m_globals.NewsLink1, "http://news.example.org/world/2") << answer;
        EXPECT_EQ(m_folder.read("News.xml"), cache) << answer;
        EXPECT_TRUE(text("NIsLoading").isEmpty()) << answer;
        EXPECT_FALSE(feed->indicatorTimer()->isActive()) << answer;
    }

    // Offline: the cached headlines, then the offline notice.
    feed.reset();
    m_globals.NetErrorShown = false;
    // Offline, the cached headlines are shown first and the offline notice is still raised.
    auto offline = make<NewsFeed>(false);
    offline->NewsTimerTimer();
    ASSERT_TRUE(settle(*offline));
    EXPECT_EQ(text("NTIME1"), "10:15");
    EXPECT_EQ(m_services.titles().value(m_services.titles().size() - 1), "Error of recieving News");
    EXPECT_TRUE(m_globals.NetErrorShown);
}

TEST_F(FeedCycleTest, AdvertsShowTheFirstTwoAndOfflineShowsNothing)
{
    m_server.answer(kAdvertPath,
                    QByteArray("<ads><a><TITLE>One</TITLE><LINK>http://x/1</LINK><CONTENT>Body 1"
                               "</CONTENT></a><b><TITLE>Two</TITLE><LINK>http://x/2</LINK>"
                               "<CONTENT>Body 2</CONTENT></b><c><TITLE>Three</TITLE><LINK>l"
                               "</LINK><CONTENT>c</CONTENT></c></ads>"));
    auto offline = make<AdvertFeed>(false);
    offline->AdTimerTimer();
    // The indicator runs as soon as the run starts, before any event is processed.
    EXPECT_TRUE(offline->indicatorTimer()->isActive());
    ASSERT_TRUE(settle(*offline));
    EXPECT_FALSE(offline->indicatorTimer()->isActive());
    EXPECT_FALSE(label("AdTitle")->isEnabled());
    EXPECT_TRUE(m_services.balloons().empty());
    // Offline adverts come from no cache and write none.
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Adv.xml")));
    offline.reset();

    auto feed = make<AdvertFeed>(true);
    feed->AdTimerTimer();
    // The advert timer is set to 600000 ms, ten minutes, when the run starts.
    EXPECT_EQ(feed->downloadTimer()->interval(), 600000);
    ASSERT_TRUE(settle(*feed));
    // The third advert is ignored; only the first two fill the slots.
    EXPECT_EQ(text("AdTitle"), "One");
    EXPECT_EQ(text("AdBody"), "Body 1");
    EXPECT_EQ(text("AdTitle2"), "Two");
    EXPECT_EQ(text("AdBody2"), "Body 2");
    EXPECT_TRUE(label("AdTitle2")->isEnabled());
    EXPECT_TRUE(QFile::exists(m_folder.filePath("Adv.xml")));

    m_server.answer(kAdvertPath,
                    QByteArray("<ads><a><TITLE>Only</TITLE><LINK>http://x/o</LINK><CONTENT>B"
                               "</CONTENT></a></ads>"));
    feed->AdTimerTimer();
    ASSERT_TRUE(settle(*feed));
    EXPECT_EQ(text("AdTitle"), "Only");
    // The second slot is emptied when the new answer holds a single advert.
    EXPECT_TRUE(text("AdTitle2").isEmpty());
    feed->AdTitle2Click(); // no link: nothing opens
    feed->AdTitleClick();
    EXPECT_EQ(m_services.opened(), QStringList{"http://x/o"});

    // An answer with no adverts is an error, and the last adverts stay in place.
    m_server.answer(kAdvertPath, QByteArray("<ads/>"));
    feed->AdTimerTimer();
    ASSERT_TRUE(settle(*feed));
    EXPECT_EQ(text("AdTitle"), "Only");
    // Still one title in all: the offline run earlier raised none.
    EXPECT_EQ(m_services.titles(), QStringList{"Error!"});
    EXPECT_EQ(m_services.balloons()[0].text, "Error of recieving advertizing!");
}

TEST_F(FeedCycleTest, OptionMenuTimersAndOverlappingRuns)
{
    // The 150 ms delay keeps the first run busy while the second starts, so the two overlap.
    m_server.answer(kWeatherPath, StandInServer::Answer{200, fixture("weather.xml"), "text/xml",
                                                        std::chrono::milliseconds(150)});
    auto feed = make<WeatherFeed>(true);
    QStringList items;
    for (QAction* action : menu().actions())
        items << (action->isSeparator() ? "-" : action->objectName());
    // The feed's own items, with separators, go ahead of the Close action the fixture added.
    EXPECT_EQ(items, (QStringList{"WRetrieve", "-", "WConfigure", "-", "Close"}));
    EXPECT_EQ(menu().findChild<QAction*>("WRetrieve")->text(), "Retrieve Weather NOW!");

    bool configure = false;
    QObject::connect(feed.get(), &FeedPanel::configureRequested, [&] { configure = true; });
    menu().findChild<QAction*>("WConfigure")->trigger();
    EXPECT_TRUE(configure);

    menu().findChild<QAction*>("WRetrieve")->trigger();
    EXPECT_TRUE(feed->downloadTimer()->isActive());
    // Retrieving now starts the download timer with a 50 ms interval instead of calling the run at
    // once.
    EXPECT_EQ(feed->downloadTimer()->interval(), 50);
    feed->downloadTimer()->stop();

    // An interval of 500 ms is below the accepted range and is replaced by the 1200000 ms default,
    // twenty minutes.
    m_globals.WeatherInterval = 500; // too short: the default
    feed->WeatherTimerTimer();
    EXPECT_EQ(feed->downloadTimer()->interval(), 1200000);
    m_globals.WeatherInterval = 5000;
    feed->WeatherTimerTimer();
    EXPECT_EQ(feed->downloadTimer()->interval(), 5000);
    // The first run is still waiting on its delayed answer, so the second runs beside it.
    EXPECT_EQ(feed->runningWorkers(), 2); // two runs at once, each with its own document
    EXPECT_TRUE(feed->indicatorTimer()->isActive() || feed->runningWorkers() == 2);
    ASSERT_TRUE(settle(*feed));
    EXPECT_EQ(text("TempLabel"), QString::fromUtf8("21°C"));
    EXPECT_EQ(m_server.requests().size(), 2);

    auto ads = make<AdvertFeed>(true);
    // The advert feed's configure item exists but is disabled.
    EXPECT_FALSE(menu().findChild<QAction*>("AConfigure")->isEnabled());
}

TEST_F(FeedCycleTest, IndicatorBlinksWhileARunGoesOn)
{
    auto feed = make<WeatherFeed>(true);
    // Each tick toggles the loading text between shown and empty.
    feed->indicatorTimerTimer();
    EXPECT_EQ(text("WIsLoading"), "Loading...");
    feed->indicatorTimerTimer();
    EXPECT_EQ(text("WIsLoading"), "");
}

TEST_F(FeedCycleTest, ExitWhileAWorkerWaitsOnASilentServer)
{
    SilentServer silent;
    ServiceAddresses target = addresses(true);
    target.WeatherHost = silent.host();
    auto feed = makeWith<WeatherFeed>(target);
    // With default limits the worker would wait 30 s on the silent server, far longer than the
    // shutdown wait.
    feed->setFetchLimits({}); // default limits: the run would wait 30 s
    feed->WeatherTimerTimer();
    // One pass of events lets the run actually start its worker before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(feed->runningWorkers(), 1);
    QElapsedTimer clock;
    clock.start();
    // Destroying the feed must tell its worker to stop and wait for it, within
    // FeedWorkers::kShutdownWaitMs.
    feed.reset();
    // The worker was told to stop and did, without reaching the gone panel.
    EXPECT_LT(clock.elapsed(), FeedWorkers::kShutdownWaitMs);
    // Any result the stopped worker posted late is delivered here; no balloon may come of it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_services.balloons().empty());
}

} // namespace
