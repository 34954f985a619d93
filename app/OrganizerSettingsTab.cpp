/*
 * Moves the reminder switch and the preview period between the organizer tab and LFGlobals. Each
 * period radio button's object name is also the value stored in PrevPeriod, so load checks the
 * button whose name matches the setting and store writes back the name of the checked one.
 */
#include "app/OrganizerSettingsTab.h"

#include "core/LFGlobals.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

using namespace SettingsControls;

OrganizerSettingsTab::OrganizerSettingsTab(LFGlobals& globals) : SettingsTab("ShedulerTab", globals)
{
    m_reminderCheck =
        named(new QCheckBox(QStringLiteral("Enable Windows reminder")), "ReminderCheck");
    auto* reminder = new QVBoxLayout;
    reminder->addWidget(m_reminderCheck);

    auto* periods = new QVBoxLayout;
    // The first of each pair is both the button's object name and the PrevPeriod value it stands
    // for.
    const std::pair<const char*, const char*> buttons[] = {{"PDay", "The next Day"},
                                                           {"PWeek", "The next Week"},
                                                           {"PMonth", "The next Month"},
                                                           {"PYear", "The next Year"},
                                                           {"PCent", "The next Century"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = named(new QRadioButton(QString::fromLatin1(caption)), name);
        m_periods.push_back({QString::fromLatin1(name), button});
        periods->addWidget(button);
    }
    layOut({group(QStringLiteral("Reminder"), reminder),
            group(QStringLiteral("Organaizer Preview - Date Period"), periods)});
}

void OrganizerSettingsTab::load()
{
    // If PrevPeriod matches no name, no button is checked by load.
    for (const auto& [setting, button] : m_periods) {
        if (setting == m_globals.PrevPeriod)
            button->setChecked(true);
    }
    m_reminderCheck->setChecked(m_globals.ReminderEnable);
}

void OrganizerSettingsTab::store()
{
    // With no button checked, PrevPeriod keeps its old value.
    for (const auto& [setting, button] : m_periods) {
        if (button->isChecked())
            m_globals.PrevPeriod = setting;
    }
    m_globals.ReminderEnable = m_reminderCheck->isChecked();
}
