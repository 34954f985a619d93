/*
 * Checks how IndexParameters creates, loads and rewrites a ContentIndex.ini file inside a scratch
 * TestFolder, and how Pacing turns the loaded reader cap into a reader count. Each test writes raw
 * bytes, calls the static IndexParameters functions on the file's path, then compares either the
 * reparsed text or the loaded fields. The ContentIndex section holds the numeric values named by
 * kNames; the Catalog section holds folders, exclusions and the pause switches, with lists joined
 * by semicolons.
 */
#include "indexer/IndexParameters.h"

#include "core/IniDocument.h"
#include "indexer/Pacing.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(IndexParametersTest, FreshFileHoldsProfileOneAndTheHomeFolder)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("conf/ContentIndex.ini"));
    // The conf subfolder does not exist yet, so this also shows that ensureExists makes missing
    // parent folders.
    ASSERT_TRUE(IndexParameters::ensureExists(path));
    const IniDocument ini =
        IniDocument::parse(folder.read(QStringLiteral("conf/ContentIndex.ini")));
    // Every kNames key in the fresh ContentIndex section must equal profile 1, written as a plain
    // decimal number.
    const auto profile1 = *IndexParameters::profile(1);
    for (size_t i = 0; i < IndexParameters::kValueCount; ++i)
        EXPECT_EQ(
            ini.value(QStringLiteral("ContentIndex"), QLatin1String(IndexParameters::kNames[i])),
            QString::number(profile1[i]))
            << IndexParameters::kNames[i];
    // MaxWordlistIo is checked outside the loop; its fresh value is the largest 32-bit unsigned
    // number.
    EXPECT_EQ(ini.value(QStringLiteral("ContentIndex"), QStringLiteral("MaxWordlistIo")),
              QStringLiteral("4294967295"));
    const IndexParameters loaded = IndexParameters::load(path);
    // With no Folders line written by hand, the fresh file indexes just the user's home folder.
    EXPECT_EQ(loaded.folders, QStringList({QDir::homePath()}));
    EXPECT_EQ(loaded.values, profile1);
}

TEST(IndexParametersTest, ProfilesUpdateAnExistingFileOnly)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("ContentIndex.ini"));
    // applyProfile does not create the file: it returns false and the path stays empty.
    EXPECT_FALSE(IndexParameters::applyProfile(path, 3)); // no file: nothing written
    EXPECT_TRUE(folder.read(QStringLiteral("ContentIndex.ini")).isEmpty());

    folder.write(QStringLiteral("ContentIndex.ini"),
                 "; mine\n[Catalog]\nFolders=/srv/docs;/home/ann/Notes/\nExclude=*.log\n");
    ASSERT_TRUE(IndexParameters::applyProfile(path, 3));
    // The call for profile 4 is expected to fail, so the values read below are the ones left by
    // profile 3.
    EXPECT_FALSE(IndexParameters::applyProfile(path, 4));
    const IndexParameters loaded = IndexParameters::load(path);
    EXPECT_EQ(loaded.value("UsnReadMinSize"), 8192u);
    EXPECT_EQ(loaded.value("ServiceUsage"), 4u);
    EXPECT_EQ(loaded.value("MinSizeMergeWordlists"), 206u);
    // Folders are split on ';' and the trailing slash of "/home/ann/Notes/" is dropped; the
    // hand-written comment line at the top survives the rewrite.
    EXPECT_EQ(loaded.folders, QStringList({"/srv/docs", "/home/ann/Notes"}));
    EXPECT_EQ(loaded.excludePatterns, QStringList({"*.log"}));
    EXPECT_TRUE(folder.read(QStringLiteral("ContentIndex.ini")).startsWith("; mine\n"));
}

TEST(IndexParametersTest, BadValuesFallBackToProfileOne)
{
    TestFolder folder;
    // Each line is malformed in its own way: a word, negative numbers, a hexadecimal number and a
    // relative folder.
    folder.write(QStringLiteral("ContentIndex.ini"),
                 "[ContentIndex]\nScanBackoff=lots\nMaxFreshCount=-5\nMaxWordlistIo=-1\n"
                 "FilterDelayInterval=0x14\n[Catalog]\nFolders=relative/path\n");
    const IndexParameters loaded =
        IndexParameters::load(folder.filePath(QStringLiteral("ContentIndex.ini")));
    EXPECT_EQ(loaded.value("ScanBackoff"), 0u);
    EXPECT_EQ(loaded.value("MaxFreshCount"), 100000u);
    EXPECT_EQ(loaded.value("MaxWordlistIo"), 4294967295u);
    // Hexadecimal is accepted, so 0x14 reads as 20, while the word and -5 fall back to profile 1
    // and -1 for MaxWordlistIo still yields 4294967295.
    EXPECT_EQ(loaded.value("FilterDelayInterval"), 20u);
    EXPECT_TRUE(loaded.folders.isEmpty()); // only absolute folders are indexed
}

TEST(IndexParametersTest, UnwritableFilesAreRefusedWithTheReason)
{
    // A read-only file (say one written by root) and a folder that cannot be
    // made (a plain file in its place): neither write may crash or claim success.
    TestFolder folder;
    folder.write(QStringLiteral("ContentIndex.ini"), "[ContentIndex]\nServiceUsage=2\n");
    const QString readOnly = folder.filePath(QStringLiteral("ContentIndex.ini"));
    // Dropping every write permission makes the file read-only even for its owner; the plain file
    // not-a-folder then blocks the parent folder of the second path.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    folder.write(QStringLiteral("not-a-folder"), "x");
    const QString underAFile = folder.filePath(QStringLiteral("not-a-folder/ContentIndex.ini"));

    QString error;
    EXPECT_FALSE(IndexParameters::applyProfile(readOnly, 3, &error));
    EXPECT_EQ(error, QStringLiteral("the file is read-only"));
    // Passing no error pointer must also be accepted and still fail, and the bytes on disk stay
    // exactly as written.
    EXPECT_FALSE(IndexParameters::applyProfile(readOnly, 3));
    EXPECT_EQ(folder.read(QStringLiteral("ContentIndex.ini")), "[ContentIndex]\nServiceUsage=2\n");

    error.clear();
    EXPECT_FALSE(IndexParameters::ensureExists(underAFile, &error));
    // The message is checked only for naming the blocking path component, not for a fixed text.
    EXPECT_TRUE(error.contains(QStringLiteral("not-a-folder"))) << error.toStdString();
    EXPECT_FALSE(IndexParameters::ensureExists(underAFile));
    EXPECT_EQ(IndexParameters::load(underAFile).values, *IndexParameters::profile(1));
}

// One reader per processor, fewer when the file caps them, one for the idle profile.
TEST(IndexParametersTest, ReadersFollowTheProcessorsTheCapAndTheProfile)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("ContentIndex.ini"));
    // Each case gives file contents, the processor count handed to readersFor and the expected
    // readers: MaxReaders=3 with 8 processors gives 3, MaxReaders=16 gives 8, and 0, an empty file
    // or an unreadable cap mean no cap; ServiceUsage=4 forces one reader even with MaxReaders=8,
    // while ServiceUsage=2 changes nothing.
    const struct
    {
        QByteArray file;
        int processors;
        int readers;
    } cases[] = {
        {"", 8, 8},
        {"[ContentIndex]\nMaxReaders=0\n", 2, 2},
        {"[ContentIndex]\nMaxReaders=3\n", 8, 3},
        {"[ContentIndex]\nMaxReaders=16\n", 8, 8},
        {"[ContentIndex]\nMaxReaders=lots\n", 4, 4},
        {"[ContentIndex]\nServiceUsage=2\n", 4, 4},
        {"[ContentIndex]\nServiceUsage=4\nMaxReaders=8\n", 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        folder.write(QStringLiteral("ContentIndex.ini"), c.file);
        const IndexParameters parameters = IndexParameters::load(path);
        // The idle flag is worked out here from ServiceUsage being 4 or more and passed in as a
        // bool.
        EXPECT_EQ(Pacing::readersFor(parameters.maxReaders, parameters.value("ServiceUsage") >= 4,
                                     c.processors),
                  c.readers);
    }
    // processorCount reports the real machine, so only its lower bound of 1 is checked.
    EXPECT_GE(Pacing::processorCount(), 1);
}

} // namespace

namespace {

// What the settings dialog and the tray write: [Catalog] in place, every
// other line where it was; the switches read back with their defaults.
TEST(IndexParametersTest, CatalogSavedInPlaceWithPauseSwitches)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("ContentIndex.ini"));
    // Catalog sits between two other sections and holds an unknown key Mine, so the expected text
    // shows that only Exclude and Folders change in place.
    const QByteArray before = "; tuned by hand\n[ContentIndex]\nScanBackoff=7\n"
                              "[Catalog]\nExclude=*.log\nMine=kept\nFolders=/srv/a\n[Other]\nX=1\n";
    folder.write(QStringLiteral("ContentIndex.ini"), before);
    IndexParameters loaded = IndexParameters::load(path);
    // With no Paused or PauseOnBattery lines, load defaults to not paused and pausing on battery.
    EXPECT_FALSE(loaded.paused);
    EXPECT_TRUE(loaded.pauseOnBattery);

    loaded.folders = {QStringLiteral("/srv/a"), QStringLiteral("/home/ann/Notes")};
    loaded.excludePatterns = {QStringLiteral("*.log"), QStringLiteral("build*")};
    loaded.paused = true;
    loaded.pauseOnBattery = false;
    ASSERT_TRUE(IndexParameters::saveCatalog(path, loaded));
    // The switches, absent before, are appended at the end of the Catalog section as 1 or 0, ahead
    // of [Other].
    EXPECT_EQ(folder.read(QStringLiteral("ContentIndex.ini")),
              "; tuned by hand\n[ContentIndex]\nScanBackoff=7\n"
              "[Catalog]\nExclude=*.log;build*\nMine=kept\nFolders=/srv/a;/home/ann/Notes\n"
              "Paused=1\nPauseOnBattery=0\n[Other]\nX=1\n");
    const IndexParameters again = IndexParameters::load(path);
    EXPECT_EQ(again.folders, loaded.folders);
    EXPECT_EQ(again.excludePatterns, loaded.excludePatterns);
    EXPECT_TRUE(again.paused);
    EXPECT_FALSE(again.pauseOnBattery);
    EXPECT_EQ(again.value("ScanBackoff"), 7u);

    // A fresh file says that passes wait on battery.
    const QString fresh = folder.filePath(QStringLiteral("new/ContentIndex.ini"));
    // The new subfolder is created as well, and the fresh file writes PauseOnBattery=1 explicitly.
    ASSERT_TRUE(IndexParameters::ensureExists(fresh));
    EXPECT_TRUE(folder.read(QStringLiteral("new/ContentIndex.ini")).contains("PauseOnBattery=1\n"));
}

} // namespace
