#pragma once

#include "app/SettingsTab.h"

#include <utility>
#include <vector>

class QCheckBox;
class QRadioButton;

// The organizer page: the reminder and the period the sidebar's preview of
// upcoming events covers.
class OrganizerSettingsTab : public SettingsTab
{
    Q_OBJECT
public:
    explicit OrganizerSettingsTab(LFGlobals& globals);

    void load() override;
    void store() override;

private:
    QCheckBox* m_reminderCheck = nullptr;
    // Each period's setting ("PDay" ...) and its button.
    std::vector<std::pair<QString, QRadioButton*>> m_periods;
};
