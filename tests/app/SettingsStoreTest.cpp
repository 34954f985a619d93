/*
 * Checks how the settings file is read and written. A missing file gives the default values and is
 * saved in a fixed layout. An existing file keeps its section and key order, its foreign sections
 * and its comments. The weather provider is read from the stored value, or from whether a weather
 * host is configured. A save that fails, for a read-only file or part way through a write, leaves
 * the old bytes and no temporary file. Paths that cannot be read give defaults, report why and are
 * never replaced.
 */
#include "core/SettingsStore.h"

#include "core/IniDocument.h"
#include "core/LFGlobals.h"
#include "core/NewsLocationsTable.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The exact bytes a save of default values writes when no file exists yet, including section order
// and blank lines between sections.
const char kFreshFile[] = "[Weather]\n"
                          "WeatherUnits=C\n"
                          "CityID=\n"
                          "CityName=\n"
                          "WeatherInterval=1200000\n"
                          "Provider=OpenMeteo\n"
                          "\n"
                          "[News]\n"
                          "DefLanguage=Caribbean\n"
                          "NewsUpdateInterval=1200000\n"
                          "TimeZone=0\n"
                          "\n"
                          "[Search]\n"
                          "PagesPer=15\n"
                          "\n"
                          "[Nodes]\n"
                          "CurrNode=Put Your Text Here...\n"
                          "\n"
                          "[MainForm]\n"
                          "ClockShowing=1\n"
                          "WeatherShowing=1\n"
                          "NewsShowing=1\n"
                          "AdShowing=1\n"
                          "RunWhithWindows=1\n"
                          "IsAppBar=1\n"
                          "\n"
                          "[Indexation]\n"
                          "IndexPrio=1\n"
                          "\n"
                          "[Sheduler]\n"
                          "PrevPeriod=PDay\n"
                          "ReminderEnable=1\n";

TEST(SettingsStoreTest, MissingFileGivesDefaultsAndSaveWritesTheFreshLayout)
{
    TestFolder folder;
    const QString path = folder.filePath("lanternfly-desktop.INI");
    const SettingsValues values = SettingsStore::load(path);
    EXPECT_EQ(values, SettingsValues{});

    LFGlobals globals;
    globals.assignSettings(values);
    // Assigning the settings also sets the news location from the table entry for the language.
    EXPECT_EQ(globals.NewsLocation, *NewsLocationsTable::locationOf("Caribbean"));

    SettingsStore::save(path, values);
    EXPECT_EQ(folder.read("lanternfly-desktop.INI").toStdString(), kFreshFile);
}

TEST(SettingsStoreTest, RoundTripAndExistingOrderKept)
{
    TestFolder folder;
    const QString path = folder.filePath("x.INI");
    // The input uses CRLF line ends, a hex interval and a section the store does not manage.
    folder.write("x.INI", "[Sheduler]\r\nReminderEnable=0\r\n[Weather]\r\nCityName=Paris\r\n"
                          "WeatherInterval=0x4B0\r\n[Services]\r\nNewsFeed=http://127.0.0.1/f\r\n");
    SettingsValues values = SettingsStore::load(path);
    EXPECT_FALSE(values.ReminderEnable);
    EXPECT_EQ(values.CityName, "Paris");
    EXPECT_EQ(values.WeatherInterval, 1200);

    values.CityName = QString::fromUtf8("K\xC3\xB8"
                                        "benhavn");
    values.CurrNode = "";
    values.TimeZone = -5;
    SettingsStore::save(path, values);
    const QByteArray saved = folder.read("x.INI");
    // The existing sections stay in their order and keep their keys first; missing keys are added
    // at the end of their section. The output uses plain LF and writes the interval in decimal, so
    // 0x4B0 becomes 1200.
    EXPECT_TRUE(saved.startsWith("[Sheduler]\nReminderEnable=0\nPrevPeriod=PDay\n[Weather]\n"
                                 "CityName=K\xC3\xB8"
                                 "benhavn\nWeatherInterval=1200\n"
                                 "WeatherUnits=C\nCityID=\nProvider=OpenMeteo\n[Services]\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("[Services]\nNewsFeed=http://127.0.0.1/f\n"));
    // An empty value is still written out as a key.
    EXPECT_TRUE(saved.contains("\nCurrNode=\n"));
    EXPECT_EQ(SettingsStore::load(path), values);
}

TEST(SettingsStoreTest, WeatherProviderAsStoredElseByTheXmlServiceHost)
{
    const struct
    {
        const char* file;
        const char* provider;
    } cases[] = {
        {"", "OpenMeteo"},
        {"[Weather]\nCityID=ABCD0001\n", "OpenMeteo"},
        {"[Services]\nWeatherHost=127.0.0.1:8080\n", "Classic"},
        {"[Services]\nWeatherHost=\nAdvertHost=a\n", "OpenMeteo"},
        {"[Weather]\nProvider=MetNorway\n[Services]\nWeatherHost=h\n", "MetNorway"},
        {"[Weather]\nProvider=openmeteo\n", "OpenMeteo"},
        {"[Weather]\nProvider= Classic \n", "Classic"},
        {"[Weather]\nProvider=Yahoo\n", "OpenMeteo"},
        {"[Weather]\nProvider=Yahoo\n[Services]\nWeatherHost=h\n", "Classic"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsStore::read(IniDocument::parse(c.file)).Provider, c.provider) << c.file;
}

TEST(SettingsStoreTest, UnknownLanguageLeavesNewsLocationAlone)
{
    SettingsValues values;
    values.DefLanguage = "Klingon";
    LFGlobals globals;
    globals.assignSettings(values);
    // An unknown language leaves the news location unchanged, whether it is empty or already holds
    // a value.
    EXPECT_TRUE(globals.NewsLocation.isEmpty());
    globals.NewsLocation = "kept";
    globals.assignSettings(values);
    EXPECT_EQ(globals.NewsLocation, "kept");
}

TEST(SettingsStoreTest, NewsTableHasTheLanguagesInStoredOrder)
{
    const auto rows = NewsLocationsTable::storedRows();
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_STREQ(rows.front().language, "Caribbean");
    EXPECT_STREQ(rows[12].language, "Portuguese Africa");
    EXPECT_STREQ(rows.back().language, "World");
    for (const auto& row : rows)
        EXPECT_TRUE(QString::fromLatin1(row.location).startsWith("http")) << row.language;
    // The sorted list begins with a different language than the stored order does.
    EXPECT_EQ(NewsLocationsTable::languagesSorted().front(), "Albanian");
}

TEST(SettingsStoreTest, FailedSaveLeavesTheOldFileByteForByte)
{
    TestFolder folder;
    const QString path = folder.filePath("x.INI");
    const QByteArray before = "[Weather]\nCityName=Old\n; mine\n";
    folder.write("x.INI", before);
    SettingsValues values;
    values.CityName = "New";

    // A read-only file is not replaced behind the user's back (whoever runs us).
    ::chmod(QFile::encodeName(path).constData(), 0444);
    QString explanation;
    try {
        SettingsStore::save(path, values);
    } catch (const SettingsWriteError& error) {
        explanation = error.explanation();
    }
    EXPECT_EQ(explanation, "Unable to write to " + path + ": the file is read-only");
    EXPECT_EQ(folder.read("x.INI"), before);
    ::chmod(QFile::encodeName(path).constData(), 0644);

    // A write that fails half-way (here the file size limit, as a full disk would).
    struct rlimit saved = {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that going over the size limit makes the write fail with EFBIG instead
    // of ending the process.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // A 64-byte limit is too small for the whole file, so the write stops part way through.
    tiny.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    QString message;
    QString reason;
    try {
        SettingsStore::save(path, values);
    } catch (const SettingsWriteError& error) {
        message = error.message();
        reason = error.reason();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Unable to write to " + path);
    EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    // After the failed write the old file keeps its bytes and is the only file left in the folder.
    EXPECT_EQ(folder.read("x.INI"), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.INI"})
        << "no temporary file left behind";
}

TEST(SettingsStoreTest, FileThatCannotBeReadGivesDefaultsAndIsNeverReplaced)
{
    TestFolder folder;
    // The comment line alone is kMaxFileSize bytes long, so the file is over the size limit.
    const QByteArray big =
        "[Search]\nPagesPer=40\n; " + QByteArray(SettingsStore::kMaxFileSize, 'x') + "\n";
    const struct
    {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a folder",
         [](const QString& path) {
             QDir().mkpath(path);
         }},
        {"a huge file",
         [&](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(big);
         }},
        {"an endless device",
         [](const QString& path) {
             // A link to /dev/zero would never end if it were read to the end.
             QFile::link("/dev/zero", path);
         }},
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.what) + ".INI");
        c.make(path);
        QString unreadable;
        EXPECT_EQ(SettingsStore::load(path, &unreadable), SettingsValues{}) << c.what;
        EXPECT_FALSE(unreadable.isEmpty()) << c.what;
        // Each path that could not be read also refuses to be saved over.
        EXPECT_THROW(SettingsStore::save(path, SettingsValues{}), SettingsWriteError) << c.what;
    }
    // The huge file keeps its size and the folder stays a folder, so neither was replaced.
    EXPECT_EQ(QFileInfo(folder.filePath("a huge file.INI")).size(), big.size());
    EXPECT_TRUE(QFileInfo(folder.filePath("a folder.INI")).isDir());

    // Missing is no error.
    QString unreadable;
    SettingsStore::load(folder.filePath("missing.INI"), &unreadable);
    EXPECT_TRUE(unreadable.isEmpty());
}

TEST(SettingsStoreTest, SettingsFileFollowsTheExecutableName)
{
    EXPECT_EQ(SettingsStore::settingsPathFor("/opt/lf/lanternfly-desktop"),
              "/opt/lf/lanternfly-desktop.INI");
    // Only the executable's own suffix is replaced with ".INI"; the dot in the folder name is left
    // alone.
    EXPECT_EQ(SettingsStore::settingsPathFor("/opt/l.f/side.bin"), "/opt/l.f/side.INI");
}

} // namespace
