#pragma once

#include "app/SettingsFormHooks.h"

#include <QDialog>
#include <QList>

class NewsSettingsTab;
class QPushButton;
class QTabWidget;
class SettingsTab;
class WeatherSettingsTab;
struct LFGlobals;
struct SettingsChange;

// The settings dialog: created hidden at start-up, shown modally from the tray
// menu or a feed panel's "Configure" item. Showing it loads the settings
// variables into the pages; Save takes them back, applies them and writes
// the settings file; Close takes nothing back.
class SettingsForm : public QDialog
{
    Q_OBJECT
public:
    SettingsForm(LFGlobals& globals, SettingsFormHooks hooks, QWidget* parent = nullptr);

    // Shows the dialog modally on the tab last shown.
    void GoSettings();
    // Shows the dialog modally on the weather or news tab.
    void WConfigureClick();
    void NConfigureClick();

    void FormShow();
    void SaveExecute();
    void CloseFormExecute();

    WeatherSettingsTab& weatherTab() const { return *m_weatherTab; }

signals:
    // Save has taken the values over; whoever follows them re-arms its work.
    void settingsChanged(const SettingsChange& change);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void logLayout() const;
    void showOnTab(QWidget* page);

    LFGlobals& m_globals;
    SettingsFormHooks m_hooks;

    QTabWidget* m_pc = nullptr;
    WeatherSettingsTab* m_weatherTab = nullptr;
    NewsSettingsTab* m_newsTab = nullptr;
    QList<SettingsTab*> m_tabs;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};
