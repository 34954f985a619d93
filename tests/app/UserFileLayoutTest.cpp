/*
 * Checks where user files go for a given executable and environment. If there is a data folder
 * beside the executable, or no data anywhere, everything sits in that folder. If the executable
 * sits in an installed tree, settings, user data and cache go to the XDG folders from the
 * environment, and shipped data stays in the share folder. prepare() makes the private folders and
 * copies the shipped database in only when the user has none.
 */
#include "app/UserFileLayout.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class UserFileLayoutTest : public ::testing::Test
{
protected:
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    void makeFolder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    // Every XDG folder lies under the test root, so a test can tell whether anything was made
    // outside the program folder.
    QProcessEnvironment xdgEnvironment() const
    {
        QProcessEnvironment env;
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("xdg/config"));
        env.insert("XDG_DATA_HOME", path("xdg/data"));
        env.insert("XDG_CACHE_HOME", path("xdg/cache"));
        return env;
    }
    // An installed tree: <root>/usr/bin and <root>/usr/share/lanternfly-desktop.
    void install() const
    {
        makeFolder("usr/bin");
        makeFolder("usr/share/lanternfly-desktop/art");
        m_root.write("usr/share/lanternfly-desktop/Organaizer.db", "empty schema");
    }

    TestFolder m_root;
};

TEST_F(UserFileLayoutTest, ProgramFolderKeepsEverythingBesideTheExecutable)
{
    // Data beside the executable wins, even with an installed tree around it.
    install();
    // Each of these folder names beside the executable is enough to make it a program folder, even
    // with the installed tree present.
    for (const char* data : {"art", "images", "Images"}) {
        const QString folder = QStringLiteral("usr/bin-%1").arg(QLatin1String(data));
        makeFolder(folder + "/" + data);
        const auto layout =
            UserFileLayout::forExecutable(path(folder + "/lanternfly-desktop"), xdgEnvironment());
        const QString beside = path(folder) + "/";
        EXPECT_EQ(layout.kind(), UserFileLayout::Kind::ProgramFolder) << data;
        for (const QString& folderOf : {layout.dataFolder(), layout.configFolder(),
                                        layout.userDataFolder(), layout.cacheFolder()})
            EXPECT_EQ(folderOf, beside) << data;
        EXPECT_EQ(layout.settingsFile(), beside + "lanternfly-desktop.INI");
        EXPECT_EQ(layout.firstRunMarker(), beside + "Temp.ini");
        EXPECT_EQ(layout.organizerDatabase(), beside + "Organaizer.db");
        layout.prepare();
        EXPECT_FALSE(QFileInfo::exists(path("xdg")))
            << "nothing is made outside the program folder";
        // In a program folder prepare() copies no database next to the executable.
        EXPECT_FALSE(QFileInfo::exists(layout.organizerDatabase()));
    }
}

TEST_F(UserFileLayoutTest, FolderWithoutAnyDataIsTakenAsAProgramFolder)
{
    makeFolder("somewhere");
    const auto layout =
        UserFileLayout::forExecutable(path("somewhere/lanternfly-desktop"), xdgEnvironment());
    EXPECT_EQ(layout.kind(), UserFileLayout::Kind::ProgramFolder);
    EXPECT_EQ(layout.settingsFile(), path("somewhere/lanternfly-desktop.INI"));
}

TEST_F(UserFileLayoutTest, InstalledTreeSendsEachUsersFilesToTheXdgFolders)
{
    install();
    const auto layout =
        UserFileLayout::forExecutable(path("usr/bin/lanternfly-desktop"), xdgEnvironment());
    EXPECT_EQ(layout.kind(), UserFileLayout::Kind::Installed);
    EXPECT_EQ(layout.dataFolder(), path("usr/share/lanternfly-desktop") + "/");
    EXPECT_EQ(layout.settingsFile(), path("xdg/config/lanternfly-desktop/lanternfly-desktop.INI"));
    EXPECT_EQ(layout.firstRunMarker(), path("xdg/config/lanternfly-desktop/Temp.ini"));
    EXPECT_EQ(layout.organizerDatabase(), path("xdg/data/lanternfly-desktop/Organaizer.db"));
    EXPECT_EQ(layout.cacheFolder(), path("xdg/cache/lanternfly-desktop") + "/");

    layout.prepare();
    for (const QString& folder :
         {layout.configFolder(), layout.userDataFolder(), layout.cacheFolder()}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        // 0x0077 masks Qt's group and other permission bits, so the folders must be open to their
        // owner only.
        EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "private to the user";
    }
    QFile database(layout.organizerDatabase());
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    EXPECT_EQ(database.readAll(), "empty schema");
    database.close();

    // A later start never replaces the user's reminders.
    m_root.write("xdg/data/lanternfly-desktop/Organaizer.db", "my reminders");
    // A second prepare() leaves both the user's copy and the shipped database as they are.
    layout.prepare();
    EXPECT_EQ(m_root.read("xdg/data/lanternfly-desktop/Organaizer.db"), "my reminders");
    EXPECT_EQ(m_root.read("usr/share/lanternfly-desktop/Organaizer.db"), "empty schema");
}

TEST_F(UserFileLayoutTest, UnsetOrRelativeXdgVariablesMeanTheFoldersBelowHome)
{
    install();
    QProcessEnvironment env;
    env.insert("HOME", path("home"));
    // A relative XDG path is ignored just like an unset one, and the folder under HOME is used
    // instead.
    env.insert("XDG_CONFIG_HOME", "relative/config");
    const auto layout = UserFileLayout::forExecutable(path("usr/bin/lanternfly-desktop"), env);
    EXPECT_EQ(layout.configFolder(), path("home/.config/lanternfly-desktop") + "/");
    EXPECT_EQ(layout.userDataFolder(), path("home/.local/share/lanternfly-desktop") + "/");
    EXPECT_EQ(layout.cacheFolder(), path("home/.cache/lanternfly-desktop") + "/");
}

TEST_F(UserFileLayoutTest, MissingShippedDatabaseIsReportedByName)
{
    install();
    QFile::remove(path("usr/share/lanternfly-desktop/Organaizer.db"));
    const auto layout =
        UserFileLayout::forExecutable(path("usr/bin/lanternfly-desktop"), xdgEnvironment());
    try {
        layout.prepare();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The error message must name the missing database file.
        EXPECT_NE(std::string(error.what()).find("Organaizer.db"), std::string::npos)
            << error.what();
    }
    // No partial or empty copy is left at the user's database path.
    EXPECT_FALSE(QFileInfo::exists(layout.organizerDatabase()));
}

} // namespace
