/*
 * Builds the weather page and keeps it in step with LFGlobals. load and store move the units,
 * interval and provider between the controls and the globals. Choosing a city instead writes
 * CityID, CityName and, for a public provider, Provider straight away. SearchCityClick starts a
 * CitySearch, remembers the provider it asked and sets the wait cursor. finishCitySearch,
 * connected to the search's finished signal, restores the cursor and fills the list.
 * m_listProvider records which provider filled the list, so how its items are taken does not
 * follow later changes in the combo box.
 */
#include "app/WeatherSettingsTab.h"

#include "app/AppLog.h"
#include "app/CitySearch.h"
#include "core/LFGlobals.h"
#include "core/SidebarServices.h"
#include "feeds/CityLookup.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace SettingsControls;

namespace {
// The interval is held in milliseconds, while the spin box shows minutes.
constexpr int kMinute = 60000;
}

WeatherSettingsTab::WeatherSettingsTab(LFGlobals& globals, SettingsFormHooks hooks)
    : SettingsTab("WeatherTab", globals), m_hooks(std::move(hooks)),
      m_search(new CitySearch(m_hooks.makeFetcher, this))
{
    connect(m_search, &CitySearch::finished, this, &WeatherSettingsTab::finishCitySearch);

    m_celsius = named(new QRadioButton(QStringLiteral("Celsius")), "Celsius");
    m_fahrenheit = named(new QRadioButton(QStringLiteral("Fahrenheit")), "Fahrenheit");
    auto* units = new QHBoxLayout;
    units->addWidget(m_celsius);
    units->addWidget(m_fahrenheit);
    units->addStretch();

    m_wUpDown = upDown("WUpDown", 20, 360);

    m_provider = named(new QComboBox, "Provider");
    // Each item's data is the provider's setting string; load finds the item by it, and
    // chosenProvider reads it back.
    for (const WeatherProvider provider :
         {WeatherProvider::OpenMeteo, WeatherProvider::MetNorway, WeatherProvider::Classic})
        m_provider->addItem(WeatherProviders::displayName(provider),
                            WeatherProviders::settingOf(provider));
    m_provider->setToolTip(QStringLiteral("Where the weather comes from; the city search asks "
                                          "the same service"));

    m_acLabel = nameLabel("ACLabel");
    m_acLabel->setText(QStringLiteral("AC"));
    QFont bold = m_acLabel->font();
    bold.setBold(true);
    m_acLabel->setFont(bold);
    m_needCity = named(new QLineEdit, "NeedCity");
    m_searchCity = named(new QPushButton(QStringLiteral("Search")), "SearchCity");
    m_list = named(new QListWidget, "List");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumHeight(64);
    m_useThis = named(new QPushButton(QStringLiteral("Use This City")), "UseThis");
    connect(m_useThis, &QPushButton::clicked, this, &WeatherSettingsTab::UseThisClick);
    connect(m_searchCity, &QPushButton::clicked, this, &WeatherSettingsTab::SearchCityClick);
    connect(m_needCity, &QLineEdit::returnPressed, this, &WeatherSettingsTab::SearchCityClick);

    auto* city = new QGridLayout;
    auto* provider = new QHBoxLayout;
    provider->addWidget(new QLabel(QStringLiteral("Provider")));
    provider->addWidget(m_provider);
    provider->addStretch();
    city->addLayout(provider, 0, 0, 1, 2);
    auto* active = new QHBoxLayout;
    active->addWidget(new QLabel(QStringLiteral("Active City =")));
    active->addWidget(m_acLabel, 1);
    city->addLayout(active, 1, 0, 1, 2);
    city->addWidget(new QLabel(QStringLiteral("Find City (Like \"London, UK\" or \"London\")")), 2,
                    0, 1, 2);
    city->addWidget(m_needCity, 3, 0);
    city->addWidget(m_searchCity, 3, 1);
    city->addWidget(m_list, 4, 0);
    city->addWidget(m_useThis, 4, 1, Qt::AlignTop);

    // Units and interval side by side, so that the city list keeps its rows
    // whatever the size of the desktop's font.
    auto* settings = new QWidget;
    auto* row = new QHBoxLayout(settings);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(group(QStringLiteral(" Weather Units "), units));
    row->addWidget(
        group(QStringLiteral(" Weather Update Interval"),
              numberRow(QStringLiteral("Time to update"), m_wUpDown, QStringLiteral("Minutes"))));
    layOut({settings, group(QStringLiteral(" Active City "), city)});
}

// The wait cursor is set once per started search and restored once in finishCitySearch. Only a
// search still running when the page is destroyed leaves one to restore here.
WeatherSettingsTab::~WeatherSettingsTab()
{
    if (m_search->running())
        QApplication::restoreOverrideCursor();
}

void WeatherSettingsTab::load()
{
    // Any units value other than "C" shows as Fahrenheit, and store then writes "F".
    if (m_globals.WeatherUnits == QLatin1String("C"))
        m_celsius->setChecked(true);
    else
        m_fahrenheit->setChecked(true);
    showName(m_acLabel, m_globals.CityName);
    // Integer division: 1800000 ms shows as 30, and 90000 ms as 1, dropping the part of a minute.
    m_wUpDown->setValue(m_globals.WeatherInterval / kMinute);
    // An unknown or empty Provider setting shows as OpenMeteo, and store then writes that choice
    // back.
    const WeatherProvider provider =
        WeatherProviders::fromSetting(m_globals.Provider).value_or(WeatherProvider::OpenMeteo);
    m_provider->setCurrentIndex(m_provider->findData(WeatherProviders::settingOf(provider)));
}

void WeatherSettingsTab::store()
{
    m_globals.WeatherUnits = m_celsius->isChecked() ? QStringLiteral("C") : QStringLiteral("F");
    // Example: 30 minutes are stored as 1800000.
    m_globals.WeatherInterval = m_wUpDown->value() * kMinute;
    m_globals.Provider = WeatherProviders::settingOf(chosenProvider());
}

WeatherProvider WeatherSettingsTab::chosenProvider() const
{
    return WeatherProviders::fromSetting(m_provider->currentData().toString())
        .value_or(WeatherProvider::OpenMeteo);
}

void WeatherSettingsTab::UseThisClick()
{
    // The list allows single selection only, so this loop takes at most one item.
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    for (const QListWidgetItem* item : selected) {
        const QString entry = item->text();
        CityLookup::Location location;
        // A place of the public providers carries its coordinates; it is
        // weather of the service that found it, which therefore takes effect with it.
        const QString coordinates = item->data(Qt::UserRole).toString();
        // Only items listed for a public provider carry coordinates, set by finishCitySearch; the
        // coordinates become the city's id.
        if (!coordinates.isEmpty()) {
            location = {coordinates, entry};
            // The provider is taken from m_listProvider, not from the combo box, so a selection
            // change made after the search does not matter here.
            m_globals.Provider = WeatherProviders::settingOf(m_listProvider);
        } else if (!CityLookup::parseEntry(entry, &location)) {
            continue;
        }
        // The globals change at once, without waiting for store.
        m_globals.CityID = location.id;
        m_globals.CityName = location.name;
        m_hooks.showInformation(QStringLiteral("City ") + entry + QStringLiteral(" Selected"));
        showName(m_acLabel, m_globals.CityName);
    }
}

void WeatherSettingsTab::SearchCityClick()
{
    const WeatherProvider searching = chosenProvider();
    const bool publicProvider = WeatherProviders::isPublic(searching);
    const QString typed = m_needCity->text();
    // Public providers are asked at the geocoding address; the other provider is asked at the
    // weather host.
    const QString address = publicProvider
                                ? CityLookup::placesAddress(m_hooks.openMeteoGeocodingUrl, typed)
                                : CityLookup::requestAddress(m_hooks.weatherHost, typed);
    // When start returns false, nothing below runs, so the cursor, the button and m_searchProvider
    // stay as they were.
    if (!m_search->start(address, typed, publicProvider))
        return;
    qCInfo(lcSettings).noquote() << "city search: asking" << address;
    // Recorded now because the combo box may change before the answer arrives.
    m_searchProvider = searching;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_searchCity->setEnabled(false);
}

void WeatherSettingsTab::finishCitySearch(const CityLookup::Result& result)
{
    // Restored for every outcome, matching the single set in SearchCityClick.
    QApplication::restoreOverrideCursor();
    m_searchCity->setEnabled(true);
    switch (result.outcome) {
    case CityLookup::Result::Outcome::Offline:
        // When services is null, an offline search ends without any message.
        if (m_hooks.services)
            m_hooks.services->ShowBaloon(
                QStringLiteral("Error of recieving weather"),
                QStringLiteral("Bad connection to Internet\r\nPlease, check up connection to the "
                               "Internet"),
                SidebarServices::Error, 15);
        break;
    case CityLookup::Result::Outcome::BadAnswer:
        m_hooks.showError(result.error);
        break;
    case CityLookup::Result::Outcome::Found:
        // The list and m_listProvider change only on Found. Offline and BadAnswer keep the
        // previous list usable.
        m_list->clear();
        m_listProvider = m_searchProvider;
        for (const CityLookup::Location& location : result.locations) {
            // For the other provider, the formatted entry text is what UseThisClick later parses.
            // For public providers, the name is shown and the id is kept in UserRole.
            if (!WeatherProviders::isPublic(m_listProvider)) {
                m_list->addItem(CityLookup::entryText(location));
                continue;
            }
            auto* item = new QListWidgetItem(location.name, m_list);
            item->setData(Qt::UserRole, location.id);
        }
        qCDebug(lcSettings) << "city search listed" << m_list->count() << "places";
        break;
    }
    // Emitted for every outcome, after the cursor and the button are restored.
    emit citySearchFinished();
}
