/*
 * Tests the city lookup at two levels: the CityLookup helpers on their own (building request
 * addresses, parsing the XML answer, the entry text and its parsing back, narrowing geocoded
 * places by the text after a comma), and the settings dialog's search as a whole. The dialog tests
 * build a SettingsForm through SettingsFormHooks whose fetcher forwards to a shared
 * FakeWeatherService, set the search text, start the search, wait for citySearchFinished, then
 * read the list widget, LFGlobals and the recorded errors and balloons. They check that a search
 * only fills the list and that only UseThisClick changes the chosen city.
 */
#include "feeds/CityLookup.h"

#include "app/SettingsForm.h"
#include "app/WeatherSettingsTab.h"
#include "core/LFGlobals.h"
#include "core/SidebarServices.h"
#include "feeds/FeedError.h"
#include "feeds/FeedFetcher.h"
#include "tests/support/RecordingServices.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The weather service's stand-in; called on the search's worker thread.
class FakeWeatherService : public FeedFetcher
{
public:
    // Every call answers with the same online flag and the same bytes, whatever the address.
    FakeWeatherService(bool online, QByteArray answer)
        : m_online(online), m_answer(std::move(answer))
    {}
    bool InternetAvailable() override { return m_online; }
    QByteArray download(const QString& url) override
    {
        // download runs on the search's worker thread while the test thread reads requested, so
        // both lock the same mutex around the list.
        QMutexLocker locker(&m_mutex);
        m_requested << url;
        return m_answer;
    }
    QStringList requested()
    {
        QMutexLocker locker(&m_mutex);
        return m_requested;
    }

private:
    const bool m_online;
    const QByteArray m_answer;
    QMutex m_mutex;
    QStringList m_requested;
};

// Two loc elements with ids; the XML search is expected to list them as "(id) name".
const QByteArray kTwoPlaces = "<?xml version=\"1.0\"?><search ver=\"2.0\">"
                              "<loc id=\"ABCD0001\" type=\"1\">Oakton, XX</loc>"
                              "<loc id=\"EFGH0002\" type=\"1\">Oakton Springs, YY</loc></search>";

} // namespace

TEST(CityLookupTest, RequestEncodesThePlace)
{
    // Every character that could end or extend the query is percent-encoded: comma %2C, blank %20,
    // & %26, = %3D, so "x=1" cannot become a second parameter. The host:port is used as given,
    // after an http scheme.
    EXPECT_EQ(CityLookup::requestAddress(QStringLiteral("127.0.0.1:8080"),
                                         QStringLiteral("London, UK&x=1")),
              QStringLiteral("http://127.0.0.1:8080/search/search?where=London%2C%20UK%26x%3D1"));
}

TEST(CityLookupTest, AnswerGivesOneLocationPerChild)
{
    // Every element child of the root yields a location whatever its tag, comments are passed
    // over, a loc without an id gets an empty id, and for mixed content the expected name is
    // "Bold" alone.
    const auto places = CityLookup::parseAnswer(
        "<search><loc id=\"ABCD0001\">Oakton, XX</loc><!-- note -->"
        "<loc>No Id</loc><other id=\"X\"><b>Bold</b> place</other></search>");
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(CityLookup::entryText(places[0]), QStringLiteral("(ABCD0001) Oakton, XX"));
    EXPECT_EQ(CityLookup::entryText(places[1]), QStringLiteral("() No Id"));
    EXPECT_EQ(places[2].name, QStringLiteral("Bold"));
    EXPECT_TRUE(CityLookup::parseAnswer("<search/>").empty());
    // Empty input, text that is not XML, an unclosed element and a loc with no text all throw
    // FeedError rather than returning a partial list.
    for (const char* bad : {"", "not xml", "<search><loc>", "<search><loc id=\"AB1\"/></search>"})
        EXPECT_THROW(CityLookup::parseAnswer(bad), FeedError) << bad;
}

TEST(CityLookupTest, EntriesParseBack)
{
    CityLookup::Location location;
    // entryText's "(id) name" form parses back; empty parentheses give an empty id, and text
    // without the leading parenthesis is refused.
    ASSERT_TRUE(CityLookup::parseEntry(QStringLiteral("() No Id"), &location));
    EXPECT_EQ(location.id, QString());
    EXPECT_EQ(location.name, QStringLiteral("No Id"));
    EXPECT_FALSE(CityLookup::parseEntry(QStringLiteral("ABCD0001 Oakton"), &location));
}

class CitySearchTest : public ::testing::Test
{
protected:
    std::unique_ptr<SettingsForm> makeForm(std::shared_ptr<FakeWeatherService> service)
    {
        SettingsFormHooks hooks;
        hooks.weatherHost = QStringLiteral("weather.test");
        hooks.openMeteoGeocodingUrl = QStringLiteral("http://geo.test/v1/search");
        // Each search receives a fresh fetcher that the form owns; Forward holds a shared_ptr to
        // the one fake, so the fake outlives every fetcher and the test can read all requests
        // afterwards. The cancel flag is not used here.
        hooks.makeFetcher = [service](const std::atomic<bool>*) -> std::unique_ptr<FeedFetcher> {
            // Each search gets its own fetcher; this one forwards to the shared stand-in.
            struct Forward : FeedFetcher
            {
                std::shared_ptr<FakeWeatherService> target;
                bool InternetAvailable() override { return target->InternetAvailable(); }
                QByteArray download(const QString& url) override { return target->download(url); }
            };
            auto forward = std::make_unique<Forward>();
            forward->target = service;
            return forward;
        };
        hooks.services = &services;
        hooks.showError = [this](const QString& text) {
            errors << text;
        };
        // Information messages are dropped in these tests.
        hooks.showInformation = [](const QString&) {
        };
        auto form = std::make_unique<SettingsForm>(globals, std::move(hooks));
        form->show();
        return form;
    }

    // Runs one search to its end, bounded.
    void search(SettingsForm& form, const QString& place)
    {
        // search drives the dialog the way a user would; afterwards no override cursor may be left
        // behind.
        form.findChild<QLineEdit*>(QStringLiteral("NeedCity"))->setText(place);
        QSignalSpy finished(&form.weatherTab(), &WeatherSettingsTab::citySearchFinished);
        form.weatherTab().SearchCityClick();
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    QStringList entries(SettingsForm& form)
    {
        QStringList texts;
        auto* list = form.findChild<QListWidget*>(QStringLiteral("List"));
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    // Shared by every form a test builds, so errors and balloons accumulate across forms within
    // one test.
    LFGlobals globals;
    RecordingServices services;
    QStringList errors;
};

TEST_F(CitySearchTest, FoundPlacesAreListedAndNothingElseChanges)
{
    // With the Classic provider the request goes to weatherHost's /search/search with the encoded
    // place, and the found places only fill the list: CityID and CityName stay as they were until
    // UseThisClick. Row 1 there is "(EFGH0002) Oakton Springs, YY", which sets both fields.
    globals.Provider = QStringLiteral("Classic");
    globals.CityID = QStringLiteral("OLD00001");
    globals.CityName = QStringLiteral("Old Town");
    auto service = std::make_shared<FakeWeatherService>(true, kTwoPlaces);
    auto form = makeForm(service);
    search(*form, QStringLiteral("Oakton, XX"));

    EXPECT_EQ(service->requested(), QStringList{QStringLiteral(
                                        "http://weather.test/search/search?where=Oakton%2C%20XX")});
    EXPECT_EQ(entries(*form), (QStringList{QStringLiteral("(ABCD0001) Oakton, XX"),
                                           QStringLiteral("(EFGH0002) Oakton Springs, YY")}));
    EXPECT_EQ(globals.CityID, QStringLiteral("OLD00001"));
    EXPECT_EQ(globals.CityName, QStringLiteral("Old Town"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(services.balloons().empty());

    form->findChild<QListWidget*>(QStringLiteral("List"))->setCurrentRow(1);
    form->weatherTab().UseThisClick();
    EXPECT_EQ(globals.CityID, QStringLiteral("EFGH0002"));
    EXPECT_EQ(globals.CityName, QStringLiteral("Oakton Springs, YY"));
}

TEST_F(CitySearchTest, OfflineAndBadAnswersKeepTheList)
{
    globals.Provider = QStringLiteral("Classic");
    auto form = makeForm(std::make_shared<FakeWeatherService>(true, kTwoPlaces));
    search(*form, QStringLiteral("Oakton"));
    const QStringList before = entries(*form);
    ASSERT_EQ(before.size(), 2);

    // The fake reports no internet: the list filled beforehand stays, no error dialog appears, and
    // a single balloon with icon 3 and timeout 15 carries the notice. The first form succeeded, so
    // the one balloon is this form's.
    auto offline = makeForm(std::make_shared<FakeWeatherService>(false, kTwoPlaces));
    offline->findChild<QListWidget*>(QStringLiteral("List"))->addItems(before);
    search(*offline, QStringLiteral("Oakton"));
    EXPECT_EQ(entries(*offline), before);
    ASSERT_EQ(services.balloons().size(), 1u);
    const RecordingServices::Balloon notice = services.balloons().front();
    EXPECT_EQ(notice.title, QStringLiteral("Error of recieving weather"));
    EXPECT_EQ(notice.text, QStringLiteral("Bad connection to Internet\r\nPlease, check up "
                                          "connection to the Internet"));
    EXPECT_EQ(notice.icon, 3);
    EXPECT_EQ(notice.timeout, 15);

    // An HTML answer is reported once through showError, and the list is kept.
    auto broken = makeForm(std::make_shared<FakeWeatherService>(true, "<html><body>oops"));
    broken->findChild<QListWidget*>(QStringLiteral("List"))->addItems(before);
    search(*broken, QStringLiteral("Oakton"));
    EXPECT_EQ(entries(*broken), before);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("The weather service's answer")));
}

namespace {

// Two geocoding results share the name Berlin; only region and country tell them apart.
const QByteArray kBerlins = R"({"results": [
    {"id": 2950159, "name": "Berlin", "latitude": 52.52437, "longitude": 13.41053,
     "country_code": "DE", "country": "Germany", "admin1": "Land Berlin"},
    {"id": 5083330, "name": "Berlin", "latitude": 44.46867, "longitude": -71.18508,
     "country_code": "US", "country": "United States", "admin1": "New Hampshire"}]})";

TEST_F(CitySearchTest, PublicProvidersFindPlacesThroughTheGeocodingService)
{
    globals.Provider = QStringLiteral("Classic");
    globals.CityID = QStringLiteral("OLD00001");
    auto service = std::make_shared<FakeWeatherService>(true, kBerlins);
    auto form = makeForm(service);
    // The provider chosen in the dialog, not yet saved, is the one searched.
    auto* provider = form->findChild<QComboBox*>(QStringLiteral("Provider"));
    ASSERT_EQ(provider->currentText(), QStringLiteral("XML weather service"));
    provider->setCurrentIndex(provider->findData(QStringLiteral("MetNorway")));
    search(*form, QStringLiteral("Berlin"));
    EXPECT_EQ(service->requested(),
              QStringList{QStringLiteral(
                  "http://geo.test/v1/search?name=Berlin&count=10&language=en&format=json")});
    EXPECT_EQ(entries(*form),
              (QStringList{QStringLiteral("Berlin, Land Berlin, Germany"),
                           QStringLiteral("Berlin, New Hampshire, United States")}));
    EXPECT_EQ(globals.CityID, QStringLiteral("OLD00001"));

    form->findChild<QListWidget*>(QStringLiteral("List"))->setCurrentRow(0);
    form->weatherTab().UseThisClick();
    // The place, and the service that found it, take effect at once.
    EXPECT_EQ(globals.CityID, QStringLiteral("52.5244,13.4105"));
    EXPECT_EQ(globals.CityName, QStringLiteral("Berlin, Land Berlin, Germany"));
    EXPECT_EQ(globals.Provider, QStringLiteral("MetNorway"));

    // The "results" key holds a number, not a list; the single error has to name that key. errors
    // holds just this one, since the earlier search raised none.
    auto broken = makeForm(std::make_shared<FakeWeatherService>(true, R"({"results": 7})"));
    broken->findChild<QComboBox*>(QStringLiteral("Provider"))->setCurrentIndex(0);
    search(*broken, QStringLiteral("Berlin"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("results")));
}

TEST(CityLookupTest, TheTextAfterACommaNarrowsThePlacesFound)
{
    std::vector<OpenMeteo::Place> places;
    // Fields in order: name, region, country, coordinates, country code.
    places.push_back({"London", "England", "United Kingdom", {51.5, -0.13}, "GB"});
    places.push_back({"London", "Ontario", "Canada", {42.98, -81.23}, "CA"});
    places.push_back({"London", "Kentucky", "United States", {37.13, -84.08}, "US"});
    const auto names = [&](const QString& typed) {
        QStringList found;
        for (const CityLookup::Location& location : CityLookup::matchingPlaces(places, typed))
            found << location.name;
        return found;
    };
    const QString britain = QStringLiteral("London, England, United Kingdom");
    // The expectations: text after the comma narrows the list by region, country or country code,
    // case-insensitively ("gb"), and "UK" also picks Britain. Blanks around the comma do not
    // matter, and a qualifier that matches nothing keeps all three places.
    EXPECT_EQ(names(QStringLiteral("London, UK")), QStringList{britain});
    EXPECT_EQ(names(QStringLiteral("London, gb")), QStringList{britain});
    EXPECT_EQ(names(QStringLiteral("London , Ontario")),
              QStringList{QStringLiteral("London, Ontario, Canada")});
    EXPECT_EQ(names(QStringLiteral("London, US")).size(), 1);
    EXPECT_EQ(names(QStringLiteral("London")).size(), 3);
    EXPECT_EQ(names(QStringLiteral("London, Atlantis")).size(), 3); // names none: all
    // A location's id is "latitude,longitude" taken as given, here 51.5 and -0.13.
    EXPECT_EQ(CityLookup::matchingPlaces(places, QStringLiteral("London")).front().id,
              QStringLiteral("51.5,-0.13"));
    // Only the text before the comma goes to the geocoding service; the rest is used just for
    // narrowing.
    EXPECT_EQ(CityLookup::placesAddress(QStringLiteral("https://g.example/search"),
                                        QStringLiteral("London, UK")),
              QStringLiteral("https://g.example/search?name=London&count=10&language=en"
                             "&format=json"));
}

} // namespace
