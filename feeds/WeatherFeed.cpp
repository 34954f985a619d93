/*
 * Builds the weather panel's labels on the given panel widget and, at each run, picks how the
 * weather is fetched and shows what the worker hands back. A run reads the provider once and
 * publishes the selection for the forecast page. For the XML service it then starts the worker
 * with the configured CityID. For a public provider it reads CityID as coordinates and starts the
 * public run, or shows the "Choose your city" prompt and fetches nothing when there are none. The
 * worker reports back through the WeatherView methods StartLoading, ShowWeather, ShowOffline and
 * ShowError. The widgets in m_values and the prompt share the panel's middle and are shown in
 * turn.
 */
#include "feeds/WeatherFeed.h"

#include "core/LFGlobals.h"
#include "core/SettingsChange.h"
#include "core/SidebarServices.h"
#include "feeds/FeedLabel.h"
#include "feeds/FeedRules.h"
#include "feeds/FeedsLog.h"
#include "feeds/PublicWeatherRun.h"
#include "feeds/WeatherSelection.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace {

// Creates a child label of the panel, which Qt then owns and deletes with it, placed at a fixed
// rectangle.
QLabel* addLabel(QWidget* panel, const char* name, QRect geometry, const QString& text = {})
{
    auto* label = new QLabel(text, panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    // Values come from the service's answer: never interpreted as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

WeatherFeed::WeatherFeed(LFGlobals& globals, SidebarServices& services, ServiceAddresses addresses,
                         QWidget* panel, QMenu* optionMenu, QObject* parent)
    : FeedPanel(globals, services, std::move(addresses), panel, optionMenu,
                {"WeatherTimer", 1500, "WeatherIsLoadingTimer", "WIsLoading", QRect(70, 6, 90, 14),
                 "WRetrieve", "Retrieve Weather NOW!", "WConfigure", true},
                parent)
{
    // The "Today:" caption stays out of m_values, so it remains visible while the city prompt
    // replaces the values below it.
    addLabel(panel, "TodayLabel", QRect(10, 6, 60, 14), QStringLiteral("Today:"));
    m_temp = addLabel(panel, "TempLabel", QRect(10, 22, 120, 34), QStringLiteral("--"));
    m_values << m_temp;
    QFont large = m_temp->font();
    large.setPixelSize(26);
    large.setBold(true);
    m_temp->setFont(large);
    m_temp->setStyleSheet(QStringLiteral("color: rgb(47, 91, 162);"));
    // Unlike "Today:", the "Humidity:" caption goes into m_values and hides together with its
    // value.
    m_values << addLabel(panel, "HumaLabel", QRect(10, 60, 60, 14), QStringLiteral("Humidity:"));
    m_humidity = addLabel(panel, "HumidLabel", QRect(70, 60, 60, 14), QStringLiteral("--"));
    m_picture = addLabel(panel, "WeatherPIC", QRect(140, 18, 54, 54));
    m_values << m_humidity << m_picture;
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setAccessibleName(QStringLiteral("Weather conditions"));
    // The "[expand]" link runs WExpandClick and hides with the values.
    auto* expand = new FeedLabel(QStringLiteral("WExpand"), QRect(150, 70, 55, 14), panel, true);
    expand->setText(QStringLiteral("[expand]"));
    connect(expand, &FeedLabel::clicked, this, &WeatherFeed::WExpandClick);
    m_values << expand;

    // The prompt covers the same area as the temperature and humidity, so it is only shown while
    // they are hidden (see showChooseCity).
    m_chooseCity = new FeedLabel(QStringLiteral("ChooseCity"), QRect(10, 26, 190, 40), panel, true);
    m_chooseCity->setText(QStringLiteral("Choose your city"));
    QFont prompt = m_chooseCity->font();
    prompt.setPixelSize(17);
    prompt.setBold(true);
    prompt.setUnderline(true);
    m_chooseCity->setFont(prompt);
    m_chooseCity->setStyleSheet(QStringLiteral("color: rgb(47, 91, 162);"));
    m_chooseCity->setToolTip(QStringLiteral("Find your city on the Weather tab of the settings"));
    // Hidden until a public-provider run finds no coordinates, so choosingCity answers false from
    // the start.
    m_chooseCity->hide();
    // Clicking the prompt emits the base panel's configureRequested.
    connect(m_chooseCity, &FeedLabel::clicked, this, &FeedPanel::configureRequested);
    // The indicator label comes from the base panel and exists before these labels; as later
    // siblings they would stack above it, so it is raised back on top.
    indicatorLabel()->raise();
}

// Only a change that concerns the weather settings re-arms the timer; the short kAfterSaveInterval
// makes the next run, with the new settings, come almost at once.
void WeatherFeed::applySettingsChange(const SettingsChange& change)
{
    // The handler sets the configured interval again.
    if (change.concerns(SettingsChange::Weather))
        rearm(kAfterSaveInterval);
}

// An empty or unknown Provider setting falls back to Open-Meteo: " metnorway " gives MET Norway,
// while "Other" gives Open-Meteo.
WeatherProvider WeatherFeed::provider() const
{
    return WeatherProviders::fromSetting(m_globals.Provider).value_or(WeatherProvider::OpenMeteo);
}

// isHidden reflects only this label's own state, so the answer holds even while the whole panel is
// hidden, where isVisible would be false.
bool WeatherFeed::choosingCity() const
{
    return !m_chooseCity->isHidden();
}

// Shows either the prompt or every widget of m_values, never both at once; the "Today:" caption is
// left as it is.
void WeatherFeed::showChooseCity(bool choose)
{
    m_chooseCity->setVisible(choose);
    for (QWidget* value : std::as_const(m_values))
        value->setVisible(!choose);
}

// The configured WeatherInterval, resolved by FeedRules against kDefaultInterval, sets the wait
// before the next scheduled run.
int WeatherFeed::laterInterval() const
{
    return FeedRules::downloadInterval(m_globals.WeatherInterval, kDefaultInterval);
}

void WeatherFeed::publishSelection()
{
    // Does nothing until shareSelection has given a store; set takes the store's lock, so the
    // results server's threads read either the old value or the new one whole.
    if (m_selection)
        m_selection->set(
            {provider(), m_globals.CityID, m_globals.CityName, m_globals.WeatherUnits});
}

void WeatherFeed::startRun()
{
    // Read once, so that the selection, the branch taken and the worker's inputs all name the same
    // provider.
    const WeatherProvider chosen = provider();
    publishSelection();
    // The worker reports back through the WeatherView side of this object.
    WeatherView* target = this;
    // For the XML service the prompt is never shown; the inputs are captured by value, so the
    // worker does not read m_globals or m_addresses while it runs.
    if (!WeatherProviders::isPublic(chosen)) {
        showChooseCity(false);
        const WeatherRunInputs inputs{m_globals.CityID, m_globals.WeatherUnits,
                                      m_globals.ProgramFolder, m_addresses.WeatherHost,
                                      m_globals.UserCacheFolder};
        startWorker(QStringLiteral("TWeatherThread"),
                    [inputs, target](FeedFetcher& fetcher, const FeedHandOver& handOver) {
                        runWeather(inputs, fetcher, *target, handOver);
                    });
        return;
    }
    // A public provider needs coordinates in CityID; an empty CityID, or one that does not read as
    // coordinates, gives no place.
    const std::optional<Coordinates> place = Coordinates::fromText(m_globals.CityID);
    // Nothing to ask for yet: the panel says what to do, and nothing failed.
    showChooseCity(!place);
    if (!place) {
        qCInfo(lcFeeds).noquote() << "weather: no city chosen for"
                                  << WeatherProviders::displayName(chosen) << "- nothing asked";
        return;
    }
    PublicWeatherInputs inputs;
    inputs.provider = chosen;
    inputs.place = *place;
    inputs.CityName = m_globals.CityName;
    inputs.WeatherUnits = m_globals.WeatherUnits;
    inputs.ProgramFolder = m_globals.ProgramFolder;
    inputs.CacheFolder = m_globals.UserCacheFolder;
    // Each public provider is asked at its own address from ServiceAddresses.
    inputs.address = chosen == WeatherProvider::MetNorway ? m_addresses.MetNorwayUrl
                                                          : m_addresses.OpenMeteoForecastUrl;
    startWorker(QStringLiteral("TWeatherThread"),
                [inputs, target](FeedFetcher& fetcher, const FeedHandOver& handOver) {
                    runPublicWeather(inputs, fetcher, *target, handOver);
                });
}

void WeatherFeed::WExpandClick()
{
    // Public providers open the results server's forecast page, by default the local address given
    // in the header; the XML service opens its site's page for CityID.
    if (WeatherProviders::isPublic(provider()))
        m_services.OpenURL(m_forecastPage);
    else
        m_services.OpenURL(WeatherDocument::pageUrl(m_addresses.WeatherSiteHost, m_globals.CityID));
}

void WeatherFeed::StartLoading()
{
    startLoading();
}

void WeatherFeed::ShowWeather(const WeatherDocument::Values& values, DataSource source)
{
    m_temp->setText(values.Temp);
    m_humidity->setText(values.Humidity);
    // QIcon also picks "name@2x.png" on a screen of twice the pixel density,
    // and fits a larger picture into the box, keeping its proportions.
    const auto load = [this](const QString& file) {
        // Renders at the label's size times the screen's pixel ratio, so a ratio of 2 on the 54 by
        // 54 box asks for 108 by 108 pixels.
        return QIcon(file).pixmap(m_picture->size(), m_picture->devicePixelRatioF());
    };
    QPixmap picture = load(values.IconFile);
    // A missing or unreadable icon file gives a null pixmap, and the program's n/a icon is shown
    // instead.
    if (picture.isNull())
        picture = load(WeatherDocument::naIconFile(m_globals.ProgramFolder));
    m_picture->setPixmap(picture);
    m_picture->setAccessibleDescription(values.Icon);
    // Reported only after every value label is filled, with the source the worker named.
    dataShown(source);
}

void WeatherFeed::ShowOffline()
{
    // A failed connection is announced with the note that the last downloaded weather stays in
    // use.
    announceFailure(QStringLiteral("Error of recieving weather!"),
                    QStringLiteral("Bad connection to Internet\r\nPlease, check up connection to "
                                   "the Internet.\r\nLast successful downloaded weather used."));
}

void WeatherFeed::ShowError()
{
    // Any other failure of a run gets the short message.
    announceFailure(QStringLiteral("Error!"), QStringLiteral("Error of recieving weather."));
}
