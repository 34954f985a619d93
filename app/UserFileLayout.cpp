/*
 * Decides where the shipped data and each user's files are read and written, and creates the
 * per-user folders. forExecutable picks one of two layouts from where the data folders are found.
 * In the first, everything sits in the executable's own folder. In the second, data comes from the
 * share folder beside it, and user files go below the XDG config, data and cache folders. The path
 * getters join a folder and a file name directly, so every folder is kept ending in '/'. prepare
 * does nothing for the first layout; for an installed copy it makes the folders and the user's
 * first organizer database.
 */
#include "app/UserFileLayout.h"

#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

// Appended to each XDG folder, giving one subfolder per kind of file.
const QLatin1String kSubfolder("lanternfly-desktop");
// Relative to the executable's folder in an installed tree.
const QLatin1String kInstalledData("../share/lanternfly-desktop");
// The same name is used for the shipped empty copy in the data folder and for the user's copy in
// the user data folder.
const QLatin1String kOrganizerFile("Organaizer.db");

// A program folder holds at least one of the data folders beside the executable.
bool holdsData(const QDir& folder)
{
    // Any one of the three names existing as a folder is enough; plain files with those names do
    // not count.
    for (const char* name : {"art", "images", "Images"})
        if (QFileInfo(folder.filePath(QLatin1String(name))).isDir())
            return true;
    return false;
}

QString xdgFolder(const QProcessEnvironment& env, const char* variable, const char* belowHome)
{
    // Example: XDG_CONFIG_HOME unset and HOME=/home/a give "/home/a/.config"; XDG_CONFIG_HOME=/x
    // gives "/x".
    const QString value = env.value(QLatin1String(variable));
    // Relative values are invalid by the XDG rules and are ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // The HOME from env is tried first; the process's own home is used only when it is empty.
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = QDir::homePath();
    return QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(belowHome));
}

QString withSeparator(const QString& folder)
{
    // A folder already ending in '/', such as "/", is not given a second separator.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void makeFolder(const QString& path)
{
    // An existing folder is left with its permissions unchanged. mkpath also makes missing
    // parents, but only path itself gets the owner-only mode.
    if (QFileInfo(path).isDir())
        return;
    // Only the owner reads reminders, notes and settings.
    if (!QDir().mkpath(path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error(
            QStringLiteral("Cannot create the folder \"%1\".").arg(path).toStdString());
}

} // namespace

UserFileLayout UserFileLayout::forExecutable(const QString& executablePath,
                                             const QProcessEnvironment& env)
{
    const QFileInfo executable(executablePath);
    const QDir programFolder(executable.absolutePath());
    UserFileLayout layout;
    // Only the file name is kept from SettingsStore's path; the folder comes from this layout,
    // through settingsFile.
    layout.m_settingsFileName =
        QFileInfo(SettingsStore::settingsPathFor(executablePath)).fileName();
    const QDir installedData(programFolder.filePath(kInstalledData));
    // The layout counts as installed only when the program folder has none of the data folders and
    // the share folder has one. A program folder with data wins even when the share folder also
    // exists.
    if (!holdsData(programFolder) && holdsData(installedData)) {
        layout.m_kind = Kind::Installed;
        layout.m_dataFolder = withSeparator(installedData.absolutePath());
        // Example: XDG_CONFIG_HOME=/x gives "/x/lanternfly-desktop/".
        layout.m_configFolder =
            withSeparator(xdgFolder(env, "XDG_CONFIG_HOME", ".config") + u'/' + kSubfolder);
        layout.m_userDataFolder =
            withSeparator(xdgFolder(env, "XDG_DATA_HOME", ".local/share") + u'/' + kSubfolder);
        layout.m_cacheFolder =
            withSeparator(xdgFolder(env, "XDG_CACHE_HOME", ".cache") + u'/' + kSubfolder);
        return layout;
    }
    // Also when no data is found anywhere: the program folder, as it always was.
    const QString folder = withSeparator(programFolder.absolutePath());
    layout.m_dataFolder = folder;
    layout.m_configFolder = folder;
    layout.m_userDataFolder = folder;
    layout.m_cacheFolder = folder;
    return layout;
}

QString UserFileLayout::settingsFile() const
{
    return m_configFolder + m_settingsFileName;
}

QString UserFileLayout::firstRunMarker() const
{
    return m_configFolder + QStringLiteral("Temp.ini");
}

QString UserFileLayout::organizerDatabase() const
{
    return m_userDataFolder + kOrganizerFile;
}

void UserFileLayout::prepare() const
{
    // A program-folder layout makes nothing and copies nothing.
    if (m_kind == Kind::ProgramFolder)
        return;
    makeFolder(m_configFolder);
    makeFolder(m_userDataFolder);
    makeFolder(m_cacheFolder);

    const QString database = organizerDatabase();
    // An existing database is kept as it is and is never replaced by the shipped one.
    if (QFileInfo::exists(database))
        return;
    const QString shipped = m_dataFolder + kOrganizerFile;
    QFile source(shipped);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read the empty organizer database \"%1\": %2")
                .arg(shipped, source.errorString())
                .toStdString());
    // Written whole or not at all: a half-copied database would fail every later start.
    QSaveFile target(database);
    // QSaveFile discards its output unless commit succeeds. A failed write therefore leaves no
    // database, and the next prepare tries the copy again.
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 ||
        !target.commit())
        throw std::runtime_error(QStringLiteral("Cannot create the organizer database \"%1\": %2")
                                     .arg(database, target.errorString())
                                     .toStdString());
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
}
