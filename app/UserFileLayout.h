#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the program's data and each user's own files live. Run from a program
// folder (the executable beside images/, Images/ and art/, as build/bin/),
// everything stays beside the executable. Installed (<prefix>/bin with the data
// in <prefix>/share/lanternfly-desktop), each user's files go to the XDG
// folders. Which applies is decided by where the data is found, never by
// permissions, so a run as root never writes into an installed tree.
class UserFileLayout
{
public:
    enum class Kind
    {
        ProgramFolder,
        Installed
    };

    // The layout of the program at executablePath (symlinks resolved); the
    // XDG folders come from env (an unset or relative value means the default
    // below HOME).
    static UserFileLayout
    forExecutable(const QString& executablePath,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    Kind kind() const { return m_kind; }
    // Each folder ends with a separator.
    // The shipped data: images/, Images/Weather/, art/ and the empty organizer database.
    QString dataFolder() const { return m_dataFolder; }
    // The settings file and Temp.ini.
    QString configFolder() const { return m_configFolder; }
    // Organaizer.db.
    QString userDataFolder() const { return m_userDataFolder; }
    // Weater.xml, News.xml, Adv.xml and the other feed caches.
    QString cacheFolder() const { return m_cacheFolder; }

    QString settingsFile() const;
    QString firstRunMarker() const;
    QString organizerDatabase() const;

    // Makes the per-user folders (0700) and, at the first start of an
    // installed copy, the user's Organaizer.db from the shipped empty one.
    // Throws std::runtime_error with a message for the user.
    void prepare() const;

private:
    Kind m_kind = Kind::ProgramFolder;
    QString m_settingsFileName;
    QString m_dataFolder;
    QString m_configFolder;
    QString m_userDataFolder;
    QString m_cacheFolder;
};
