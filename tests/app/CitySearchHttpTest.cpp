// The city search end to end through the real HTTP fetcher against a
// loopback stand-in of the weather service.
#include "app/SettingsForm.h"
#include "app/WeatherSettingsTab.h"
#include "core/LFGlobals.h"
#include "core/SidebarServices.h"
#include "feeds/HttpFetcher.h"
#include "tests/feeds/StandInServer.h"
#include "tests/support/RecordingServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A non-ASCII letter and an XML entity; the list expects &amp; to show as a plain &.
const QByteArray kPlaces = "<?xml version=\"1.0\"?><search ver=\"2.0\">"
                           "<loc id=\"ABCD0001\" type=\"1\">Oakton, XX</loc>"
                           "<loc id=\"EFGH0002\" type=\"1\">Zürich &amp; Co, YY</loc></search>";

class CitySearchHttpTest : public ::testing::Test
{
protected:
    // probePort: where the connectivity probe goes; the service's own port by default.
    std::unique_ptr<SettingsForm> makeForm(int probePort = 0, const QString& weatherHost = {})
    {
        // Set before the form is built, so the form opens on the XML search.
        globals.Provider = QStringLiteral("Classic"); // the XML service's search
        SettingsFormHooks hooks;
        hooks.weatherHost = weatherHost.isEmpty() ? server.host() : weatherHost;
        const int port = probePort ? probePort : server.port();
        hooks.makeFetcher =
            [port](const std::atomic<bool>* cancel) -> std::unique_ptr<FeedFetcher> {
            // The form's cancel flag goes to the fetcher; it is what lets closing the dialog end a
            // download that hangs.
            return std::make_unique<HttpFetcher>(QStringLiteral("127.0.0.1"), port, FetchLimits{},
                                                 cancel);
        };
        hooks.services = &services;
        hooks.showError = [this](const QString& text) {
            errors << text;
        };
        hooks.showInformation = [this](const QString& text) {
            messages << text;
        };
        auto form = std::make_unique<SettingsForm>(globals, std::move(hooks));
        form->show();
        return form;
    }

    void search(SettingsForm& form, const QString& place)
    {
        form.findChild<QLineEdit*>(QStringLiteral("NeedCity"))->setText(place);
        QSignalSpy finished(&form.weatherTab(), &WeatherSettingsTab::citySearchFinished);
        form.weatherTab().SearchCityClick();
        // A wider bound than with the fake fetcher, since real sockets are involved.
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    static QListWidget* list(SettingsForm& form)
    {
        return form.findChild<QListWidget*>(QStringLiteral("List"));
    }

    static QStringList entries(SettingsForm& form)
    {
        QStringList texts;
        for (int row = 0; row < list(form)->count(); ++row)
            texts << list(form)->item(row)->text();
        return texts;
    }

    StandInServer server;
    LFGlobals globals;
    RecordingServices services;
    QStringList errors;
    QStringList messages;
};

} // namespace

TEST_F(CitySearchHttpTest, FoundPlacesAreListedAndOneIsChosen)
{
    server.answer("/search/search", kPlaces);
    auto form = makeForm();
    search(*form, QStringLiteral("Zürich & Co, YY?#"));

    // Blanks, commas, the query's own delimiters and non-ASCII letters travel encoded.
    EXPECT_EQ(server.requests(), QStringList{QStringLiteral(
                                     "/search/search?where=Z%C3%BCrich%20%26%20Co%2C%20YY%3F%23")});
    EXPECT_EQ(entries(*form), (QStringList{QStringLiteral("(ABCD0001) Oakton, XX"),
                                           QStringLiteral("(EFGH0002) Zürich & Co, YY")}));

    list(*form)->setCurrentRow(1);
    form->weatherTab().UseThisClick();
    EXPECT_EQ(globals.CityID, QStringLiteral("EFGH0002"));
    EXPECT_EQ(globals.CityName, QStringLiteral("Zürich & Co, YY"));
    // Choosing a place reports it through showInformation as "City (id) name Selected".
    EXPECT_EQ(messages, QStringList{QStringLiteral("City (EFGH0002) Zürich & Co, YY Selected")});
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(services.balloons().empty());

    // A search that finds nothing empties the list.
    server.answer("/search/search", QByteArray("<search ver=\"2.0\"/>"));
    search(*form, QStringLiteral("Nowhere"));
    EXPECT_TRUE(entries(*form).isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CitySearchHttpTest, FailuresKeepTheListAndSayWhy)
{
    server.answer("/search/search", kPlaces);
    auto form = makeForm();
    search(*form, QStringLiteral("Oakton"));
    const QStringList listed = entries(*form);
    ASSERT_EQ(listed.size(), 2);

    const struct
    {
        const char* what;
        StandInServer::Answer answer;
    } broken[] = {
        {"server error", {500, "<search/>"}},
        {"web page instead of XML", {200, "<html><body>Service moved"}},
        {"empty answer", {200, ""}},
    };
    // An HTTP 500, an HTML page and an empty body each keep the list, give exactly one error and
    // no balloon; balloons are kept for the offline case.
    for (const auto& [what, answer] : broken) {
        server.answer("/search/search", answer);
        errors.clear();
        search(*form, QStringLiteral("Oakton"));
        EXPECT_EQ(entries(*form), listed) << what;
        EXPECT_EQ(errors.size(), 1) << what;
        EXPECT_TRUE(services.balloons().empty()) << what;
    }

    // Nothing listens where the probe goes: the offline balloon, no request.
    const qsizetype requestsBefore = server.requests().size();
    auto offline = makeForm(StandInServer::closedPort());
    list(*offline)->addItems(listed);
    errors.clear();
    search(*offline, QStringLiteral("Oakton"));
    EXPECT_EQ(entries(*offline), listed);
    EXPECT_EQ(services.titles(), QStringList{QStringLiteral("Error of recieving weather")});
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(server.requests().size(), requestsBefore);
}

TEST_F(CitySearchHttpTest, ClosingTheDialogEndsASearchThatHangs)
{
    SilentServer silent;
    auto form = makeForm(0, silent.host());
    form->findChild<QLineEdit*>(QStringLiteral("NeedCity"))->setText(QStringLiteral("Oakton"));
    form->weatherTab().SearchCityClick();
    QElapsedTimer clock;
    clock.start();
    // Destroying the form has to cancel the download through the fetcher's flag within 5 s,
    // restore the cursor and report no error.
    form.reset(); // as at exit: the download would wait 30 s for its time-out
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(errors.isEmpty());
}
