#pragma once

#include "app/CitySearch.h"

#include <QString>

#include <functional>

class QWidget;
class SidebarServices;

// What the settings dialog acts on outside itself.
struct SettingsFormHooks
{
    // Writes the settings file; throws SettingsWriteError.
    std::function<void()> saveSettings;
    // The executable the autostart entry starts.
    QString executablePath;
    // Message boxes; tests replace them. Defaults: QMessageBox.
    std::function<void(const QString&)> showError;
    std::function<void(const QString&)> showInformation;
    // The city search: the weather service's host, a fetcher per search
    // (used on a worker thread) and the balloon for an offline network.
    QString weatherHost;
    // The public providers' search (Open-Meteo's geocoding address).
    QString openMeteoGeocodingUrl;
    CitySearch::MakeFetcher makeFetcher;
    SidebarServices* services = nullptr;
    // Asks for a folder to index; empty: the desktop's folder dialog.
    std::function<QString(QWidget* parent)> chooseFolder;
};
