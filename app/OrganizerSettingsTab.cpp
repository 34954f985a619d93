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
    const std::pair<const char*, const char*> buttons[] = {{"PDay", "The next Day"},
                                                           {"PWeek", "The next Week"},
                                                           {"PMonth", "The next Month"},
                                                           {"PYear", "The next Year"},
                                                           {"PCent", "The next Century"}};
    for (const auto& [name, caption] : buttons) {
        m_periods.append(named(new QRadioButton(QString::fromLatin1(caption)), name));
        periods->addWidget(m_periods.last());
    }
    layOut({group(QStringLiteral("Reminder"), reminder),
            group(QStringLiteral("Organaizer Preview - Date Period"), periods)});
}

void OrganizerSettingsTab::load()
{
    for (QRadioButton* period : std::as_const(m_periods)) {
        if (period->objectName() == m_globals.PrevPeriod)
            period->setChecked(true);
    }
    m_reminderCheck->setChecked(m_globals.ReminderEnable);
}

void OrganizerSettingsTab::store()
{
    for (QRadioButton* period : std::as_const(m_periods)) {
        if (period->isChecked())
            m_globals.PrevPeriod = period->objectName();
    }
    m_globals.ReminderEnable = m_reminderCheck->isChecked();
}
