#pragma once

#include "app/SettingsTab.h"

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
    // Each button's object name is the period's setting ("PDay" ...).
    QList<QRadioButton*> m_periods;
};
