#pragma once

#include "app/SettingsFormHooks.h"
#include "app/SettingsTab.h"

class IndexSettingsGroup;
class QSpinBox;

// The search page: how many results a page of them shows, and the index:
// its folders, what it leaves out, its pause and the service's state.
class SearchSettingsTab : public SettingsTab
{
    Q_OBJECT
public:
    SearchSettingsTab(LFGlobals& globals, const SettingsFormHooks& hooks);
    IndexSettingsGroup& indexGroup() const { return *m_indexGroup; }

    void load() override;
    void store() override;

private:
    QSpinBox* m_srUpDown = nullptr;
    IndexSettingsGroup* m_indexGroup = nullptr;
    std::function<void(const QString&)> m_showError;
};
