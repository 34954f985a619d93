#pragma once

#include "app/SettingsTab.h"

class QCheckBox;
class QRadioButton;

// The system page: starting with the session, the indexing service's
// priority and docking as a toolbar. Saving applies the first two outside
// the program: the autostart entry and the indexing profile.
class SystemSettingsTab : public SettingsTab
{
    Q_OBJECT
public:
    // executablePath: what the autostart entry starts.
    SystemSettingsTab(LFGlobals& globals, QString executablePath);

    void load() override;
    void store() override;

private:
    QString m_executablePath;
    QCheckBox* m_runCheck = nullptr;
    QRadioButton* m_hpCheck = nullptr;
    QRadioButton* m_bpCheck = nullptr;
    QRadioButton* m_ipCheck = nullptr;
    QCheckBox* m_appBarCheck = nullptr;
};
