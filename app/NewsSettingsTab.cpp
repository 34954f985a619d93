/*
 * Moves the news settings between their controls and LFGlobals. load fills the language list from
 * the news locations table and converts the stored interval from milliseconds to minutes; store
 * converts it back and, when the chosen language has a known location, updates NewsLocation to
 * match it.
 */
#include "app/NewsSettingsTab.h"

#include "core/LFGlobals.h"
#include "core/NewsLocationsTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

using namespace SettingsControls;

namespace {
// Milliseconds in a minute. NewsUpdateInterval is kept in milliseconds and the spin box shows
// minutes.
constexpr int kMinute = 60000;
}

NewsSettingsTab::NewsSettingsTab(LFGlobals& globals) : SettingsTab("NewsTab", globals)
{
    m_al = nameLabel("AL");
    m_newsBox = named(new QComboBox, "NewsBox");
    m_newsBox->setEditable(false);
    m_newsBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* language = new QHBoxLayout;
    language->addWidget(new QLabel(QStringLiteral("Active Language =")));
    language->addWidget(m_al, 1);
    language->addWidget(m_newsBox);

    // From 20 to 360 minutes.
    m_nUpDown = upDown("NUpDown", 20, 360);
    // An offset from -12 to 12 hours.
    m_zUpDown = upDown("ZUpDown", -12, 12);
    layOut(
        {group(QStringLiteral("News Language "), language),
         group(QStringLiteral(" News Update Interval"),
               numberRow(QStringLiteral("Update interval"), m_nUpDown, QStringLiteral("Minutes"))),
         group(QStringLiteral(" Time Zone "), numberRow(QStringLiteral("Specify your timezone"),
                                                        m_zUpDown, QStringLiteral("Hours")))});
}

void NewsSettingsTab::load()
{
    m_zUpDown->setValue(m_globals.TimeZone);
    m_newsBox->clear();
    m_newsBox->addItems(NewsLocationsTable::languagesSorted());
    // A language that is not in the table gives index -1, which leaves no entry selected.
    m_newsBox->setCurrentIndex(m_newsBox->findText(m_globals.DefLanguage, Qt::MatchExactly));
    showName(m_al, m_globals.DefLanguage);
    // Integer division: 1800000 ms shows as 30, and any remainder under a minute is dropped.
    m_nUpDown->setValue(m_globals.NewsUpdateInterval / kMinute);
}

void NewsSettingsTab::store()
{
    m_globals.NewsUpdateInterval = m_nUpDown->value() * kMinute;
    m_globals.TimeZone = m_zUpDown->value();
    m_globals.DefLanguage = m_newsBox->currentText();
    // An unknown language leaves the previous NewsLocation in place.
    if (const auto location = NewsLocationsTable::locationOf(m_globals.DefLanguage))
        m_globals.NewsLocation = *location;
}
