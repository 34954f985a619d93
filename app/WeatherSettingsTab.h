#pragma once

#include "app/SettingsFormHooks.h"
#include "app/SettingsTab.h"
#include "feeds/WeatherProvider.h"

class CitySearch;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace CityLookup {
struct Result;
}

// The weather page: units, update interval, the provider, and the city
// search whose chosen place takes effect at once.
class WeatherSettingsTab : public SettingsTab
{
    Q_OBJECT
public:
    WeatherSettingsTab(LFGlobals& globals, SettingsFormHooks hooks);
    // A search still running ends without its answer: the hourglass goes.
    ~WeatherSettingsTab() override;

    void load() override;
    void store() override;

    // Takes the place selected in the list as the active city.
    void UseThisClick();
    // Looks the typed place up on a worker thread; the dialog stays responsive.
    void SearchCityClick();

signals:
    // A city search ended, whatever its outcome.
    void citySearchFinished();

private:
    void finishCitySearch(const CityLookup::Result& result);
    WeatherProvider chosenProvider() const;

    SettingsFormHooks m_hooks;
    CitySearch* m_search = nullptr;
    QRadioButton* m_celsius = nullptr;
    QRadioButton* m_fahrenheit = nullptr;
    QSpinBox* m_wUpDown = nullptr;
    QLabel* m_acLabel = nullptr;
    QLineEdit* m_needCity = nullptr;
    QPushButton* m_searchCity = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_useThis = nullptr;
    QComboBox* m_provider = nullptr;
    // The provider whose search filled the list, and the one searching now.
    WeatherProvider m_listProvider = WeatherProvider::Classic;
    WeatherProvider m_searchProvider = WeatherProvider::Classic;
};
