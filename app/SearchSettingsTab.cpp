/*
 * Shows the results-per-page count and embeds the index group on the Search tab. load and store
 * move the count through LFGlobals and hand the index part to the group's own load and save.
 */
#include "app/SearchSettingsTab.h"

#include "app/IndexSettingsGroup.h"
#include "core/LFGlobals.h"

#include <QHBoxLayout>
#include <QSpinBox>

using namespace SettingsControls;

SearchSettingsTab::SearchSettingsTab(LFGlobals& globals, const SettingsFormHooks& hooks)
    : SettingsTab("SearchTab", globals), m_showError(hooks.showError)
{
    m_srUpDown = upDown("SRUpDown", 15, 360);
    // An empty chooser hook makes the group fall back to the desktop's folder dialog.
    m_indexGroup = new IndexSettingsGroup(hooks.chooseFolder);
    layOut(
        {group(QStringLiteral(" Search Results "),
               numberRow(QStringLiteral("Show"), m_srUpDown, QStringLiteral("Results Per Page"))),
         m_indexGroup});
}

void SearchSettingsTab::load()
{
    m_srUpDown->setValue(m_globals.PagesPer);
    m_indexGroup->load();
}

void SearchSettingsTab::store()
{
    m_globals.PagesPer = m_srUpDown->value();
    // The index's own file, which the service reads; the settings file keeps none of it.
    QString error;
    // PagesPer is stored even if the index save fails; the error is shown only when a showError
    // hook exists.
    if (!m_indexGroup->save(&error) && m_showError)
        m_showError(QStringLiteral("The folders to index were not saved: %1").arg(error));
}
