/*
 * Builds the system page's controls and moves values between them and the shared LFGlobals. load
 * copies the globals into the controls, and store copies them back, then at once applies the
 * autostart entry and the indexing profile. The priority is kept as the number 1, 2 or 3, one for
 * each radio button in layout order.
 */
#include "app/SystemSettingsTab.h"

#include "app/Autostart.h"
#include "app/IndexProfile.h"
#include "core/LFGlobals.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace SettingsControls;

SystemSettingsTab::SystemSettingsTab(LFGlobals& globals, QString executablePath)
    : SettingsTab("SystemTab", globals), m_executablePath(std::move(executablePath))
{
    m_runCheck =
        named(new QCheckBox(QStringLiteral("Start Lanternfly Desktop with Windows")), "RunCheck");
    auto* launch = new QVBoxLayout;
    launch->addWidget(m_runCheck);

    m_hpCheck = named(new QRadioButton(QStringLiteral("Normal Priority")), "HPCheck");
    m_bpCheck = named(new QRadioButton(QStringLiteral("Balanced Priority")), "BPCheck");
    m_ipCheck = named(new QRadioButton(QStringLiteral("Idle Priority")), "IPCheck");
    auto* indexation = new QVBoxLayout;
    indexation->addWidget(new QLabel(QStringLiteral("Indexation service priority:")));
    indexation->addWidget(m_hpCheck);
    indexation->addWidget(m_bpCheck);
    indexation->addWidget(m_ipCheck);

    m_appBarCheck = named(new QCheckBox(QStringLiteral("Run like Windows toolbar")), "AppBarCheck");
    auto* toolbar = new QVBoxLayout;
    toolbar->addWidget(m_appBarCheck);
    layOut({group(QStringLiteral("Launch"), launch),
            group(QStringLiteral("Indexation"), indexation),
            group(QStringLiteral("Like Windows toolbar"), toolbar)});
}

void SystemSettingsTab::load()
{
    m_runCheck->setChecked(m_globals.RunWhithWindows);
    // Only 1, 2 and 3 check a button. Any other stored number leaves the three buttons as they
    // were.
    switch (m_globals.IndexPrio) {
    case 1:
        m_hpCheck->setChecked(true);
        break;
    case 2:
        m_bpCheck->setChecked(true);
        break;
    case 3:
        m_ipCheck->setChecked(true);
        break;
    default:
        break;
    }
    m_appBarCheck->setChecked(m_globals.IsAppBar);
}

void SystemSettingsTab::store()
{
    m_globals.RunWhithWindows = m_runCheck->isChecked();
    // Runs on every store, checked or not, with the path given at construction.
    Autostart::apply(m_globals.RunWhithWindows, m_executablePath);
    // With no button checked, IndexPrio keeps its previous value, and applyIndexProfile below
    // still receives that value.
    if (m_hpCheck->isChecked())
        m_globals.IndexPrio = 1;
    else if (m_bpCheck->isChecked())
        m_globals.IndexPrio = 2;
    else if (m_ipCheck->isChecked())
        m_globals.IndexPrio = 3;
    applyIndexProfile(m_globals.IndexPrio);
    m_globals.IsAppBar = m_appBarCheck->isChecked();
}
