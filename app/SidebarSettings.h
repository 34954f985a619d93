#pragma once

#include "core/SettingsValues.h"

#include <QString>

class NotePanel;
class QAction;
struct LFGlobals;

// The settings as the running sidebar holds them: the program-wide variables
// plus what the panels keep themselves (the note and which panels show).
// Loaded once at start-up, defaults first; a file that could not be read then
// is never written over.
class SidebarSettings
{
public:
    // What the panels hold of the settings.
    struct Held
    {
        NotePanel* note = nullptr;
        QAction* clockShowing = nullptr;
        QAction* weatherShowing = nullptr;
        QAction* newsShowing = nullptr;
        QAction* adShowing = nullptr;
    };

    SidebarSettings(LFGlobals& globals, QString path, Held held);

    QString path() const { return m_path; }
    // Reads the file into the variables and the panels; a file that cannot
    // be read leaves the defaults (logged).
    void load();
    SettingsValues current() const;
    // Writes the settings file; throws SettingsWriteError, also when the file
    // exists but could not be read at start-up.
    void save();

private:
    void apply(const SettingsValues& values);

    LFGlobals& m_globals;
    const QString m_path;
    const Held m_held;
    // False while the settings file has not been read: it is then never written over.
    bool m_fileRead = false;
};
