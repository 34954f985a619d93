#include "app/SearchSettingsTab.h"

#include "core/LFGlobals.h"

#include <QHBoxLayout>
#include <QSpinBox>

using namespace SettingsControls;

SearchSettingsTab::SearchSettingsTab(LFGlobals& globals) : SettingsTab("SearchTab", globals)
{
    m_srUpDown = upDown("SRUpDown", 15, 360);
    layOut(
        {group(QStringLiteral(" Search Results "),
               numberRow(QStringLiteral("Show"), m_srUpDown, QStringLiteral("Results Per Page")))});
}

void SearchSettingsTab::load()
{
    m_srUpDown->setValue(m_globals.PagesPer);
}

void SearchSettingsTab::store()
{
    m_globals.PagesPer = m_srUpDown->value();
}
