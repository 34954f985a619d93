/*
 * Moves the settings between the settings file, the program's globals and the widgets saved with
 * them: the note text and four panels' tray check items. load sets defaults, then reads the file.
 * apply pushes values out to globals and widgets, and current gathers them back. save writes only
 * when the last load read the file.
 */
#include "app/SidebarSettings.h"

#include "app/AppLog.h"
#include "core/LFGlobals.h"
#include "core/SettingsStore.h"
#include "organizer/NotePanel.h"

#include <QAction>

SidebarSettings::SidebarSettings(LFGlobals& globals, QString path, Held held)
    : m_globals(globals), m_path(std::move(path)), m_held(held)
{}

void SidebarSettings::load()
{
    // Defaults first, so that nothing is left at zero whatever happens to the
    // file; until it has been read, it is never written over.
    apply(SettingsValues{});
    // Reset before reading, so a later load that fails also blocks saving.
    m_fileRead = false;
    QString unreadable;
    const SettingsValues values = SettingsStore::load(m_path, &unreadable);
    // A non-empty unreadable is the only failure sign checked; it names the reason for the log.
    if (!unreadable.isEmpty()) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("cannot read the settings file %1 (%2): running with the defaults "
                              "and leaving the file as it is")
                   .arg(m_path, unreadable);
        // Leaves the defaults in place and m_fileRead false.
        return;
    }
    apply(values);
    m_fileRead = true;
}

void SidebarSettings::apply(const SettingsValues& values)
{
    m_globals.assignSettings(values);
    // The held pointers are used unchecked, so each must be set before load.
    m_held.note->setText(values.CurrNode);
    m_held.clockShowing->setChecked(values.ClockShowing);
    m_held.weatherShowing->setChecked(values.WeatherShowing);
    m_held.newsShowing->setChecked(values.NewsShowing);
    m_held.adShowing->setChecked(values.AdShowing);
}

SettingsValues SidebarSettings::current() const
{
    // Starts from the globals and overlays widget state, since the user may have toggled panels or
    // edited the note since loading.
    SettingsValues values = m_globals.settings();
    values.CurrNode = m_held.note->text();
    values.ClockShowing = m_held.clockShowing->isChecked();
    values.WeatherShowing = m_held.weatherShowing->isChecked();
    values.NewsShowing = m_held.newsShowing->isChecked();
    values.AdShowing = m_held.adShowing->isChecked();
    return values;
}

void SidebarSettings::save()
{
    // Throws instead of writing, so a file that could not be read is never replaced by defaults.
    if (!m_fileRead)
        throw SettingsWriteError(m_path, QStringLiteral("it could not be read at start-up and is "
                                                        "kept as it is"));
    SettingsStore::save(m_path, current());
}
