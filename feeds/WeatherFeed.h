#pragma once

#include "feeds/FeedPanel.h"
#include "feeds/FeedRuns.h"
#include "feeds/WeatherProvider.h"

#include <memory>

class FeedLabel;
class WeatherSelection;

// The weather panel's content and its feed: temperature, humidity and the
// condition picture of the chosen city, refreshed by TWeatherThread runs.
class WeatherFeed : public FeedPanel, public WeatherView
{
    Q_OBJECT
public:
    WeatherFeed(LFGlobals& globals, SidebarServices& services, ServiceAddresses addresses,
                QWidget* panel, QMenu* optionMenu, QObject* parent);

    static constexpr int kDefaultInterval = 1200000;
    // After a save of the settings: fetched again with the new ones at once.
    static constexpr int kAfterSaveInterval = 200;

    void WeatherTimerTimer() { downloadTimerTimer(); }
    void WRetrieveClick() { retrieveClick(); }
    void WExpandClick();

    // The forecast page of the results server, which "[expand]" opens for
    // the public providers.
    void setForecastPage(const QString& address) { m_forecastPage = address; }
    // Told at every run what the panel shows, for the forecast page.
    void shareSelection(std::shared_ptr<WeatherSelection> selection)
    {
        m_selection = std::move(selection);
    }
    void publishSelection();
    WeatherProvider provider() const;
    // True while the panel asks for a city instead of showing weather.
    bool choosingCity() const;

    // Hand-overs of a run, on the user-interface thread.
    void applySettingsChange(const SettingsChange& change) override;

    void StartLoading() override;
    void ShowWeather(const WeatherDocument::Values& values, DataSource source) override;
    void ShowOffline() override;
    void ShowError() override;

protected:
    int laterInterval() const override;
    void startRun() override;

private:
    // A public provider without a place: "Choose your city" instead of the values.
    void showChooseCity(bool choose);

    QLabel* m_temp;
    QLabel* m_humidity;
    QLabel* m_picture;
    QList<QWidget*> m_values;
    FeedLabel* m_chooseCity;
    QString m_forecastPage = QStringLiteral("http://127.0.0.1:4775/weather");
    std::shared_ptr<WeatherSelection> m_selection;
};
