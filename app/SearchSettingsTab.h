#pragma once

#include "app/SettingsTab.h"

class QSpinBox;

// The search page: how many results a page of them shows.
class SearchSettingsTab : public SettingsTab
{
    Q_OBJECT
public:
    explicit SearchSettingsTab(LFGlobals& globals);

    void load() override;
    void store() override;

private:
    QSpinBox* m_srUpDown = nullptr;
};
