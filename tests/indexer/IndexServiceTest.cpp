#include "indexer/IndexCommand.h"
#include "indexer/IndexParameters.h"
#include "indexer/Sqlite.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace IndexerTest;

namespace {

// The real lanternfly-index serve in a private home: scope, parameter file
// and catalogue all inside the test's folder.
class IndexServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = m_folder.filePath(QStringLiteral("home"));
        QDir().mkpath(m_home + QStringLiteral("/run"));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), m_home);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                             m_home + QStringLiteral("/.config"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/.run"));
        QDir().mkpath(m_home + QStringLiteral("/.run"));
        m_catalog = m_home + QStringLiteral("/.cache/lanternfly-desktop/catalog.db");
    }

    void TearDown() override
    {
        if (m_service.state() != QProcess::NotRunning) {
            m_service.terminate();
            m_service.waitForFinished(10000);
        }
    }

    void startService()
    {
        m_service.setProcessEnvironment(m_environment);
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service.start(QStringLiteral(LF_BIN_DIR "/lanternfly-index"), {QStringLiteral("serve")});
        ASSERT_TRUE(m_service.waitForStarted(5000));
    }

    // Polls the catalogue until the phrase finds exactly these names, within a bound.
    bool eventually(const QString& phrase, const QStringList& expected, int boundMs = 10000)
    {
        QStringList found;
        const auto matches = [&] {
            try {
                found = search(m_catalog, phrase);
            } catch (const StatementError&) {
                // Not created yet.
            }
            return found == expected;
        };
        if (waitUntil(matches, std::chrono::milliseconds(boundMs)))
            return true;
        ADD_FAILURE() << phrase.toStdString() << " found " << found.join(u',').toStdString();
        return false;
    }

    TestFolder m_folder;
    QString m_home;
    QString m_catalog;
    QProcessEnvironment m_environment;
    QProcess m_service;
};

TEST_F(IndexServiceTest, FollowsCreatedChangedMovedAndDeletedFiles)
{
    writeFile(m_home + QStringLiteral("/Documents/before.txt"), "present at the start");
    startService();
    ASSERT_TRUE(eventually(QStringLiteral("present at the start"), {"before.txt"}));
    // The parameter file was missing: the service wrote the normal profile and the home scope.
    const QByteArray ini =
        QFile(m_home + QStringLiteral("/.config/lanternfly-desktop/ContentIndex.ini")).exists()
            ? m_folder.read(QStringLiteral("home/.config/lanternfly-desktop/ContentIndex.ini"))
            : QByteArray();
    EXPECT_TRUE(ini.contains("ServiceUsage=1"));
    EXPECT_TRUE(ini.contains("Folders=" + QFile::encodeName(m_home)));

    writeFile(m_home + QStringLiteral("/Documents/new.txt"), "freshly written words");
    EXPECT_TRUE(eventually(QStringLiteral("freshly written words"), {"new.txt"}));

    writeFile(m_home + QStringLiteral("/Documents/new.txt"), "rewritten words");
    EXPECT_TRUE(eventually(QStringLiteral("rewritten words"), {"new.txt"}));
    EXPECT_TRUE(search(m_catalog, QStringLiteral("freshly written")).isEmpty());

    ASSERT_TRUE(QFile::rename(m_home + QStringLiteral("/Documents/new.txt"),
                              m_home + QStringLiteral("/Documents/renamed.txt")));
    EXPECT_TRUE(eventually(QStringLiteral("rewritten words"), {"renamed.txt"}));

    // A folder made after the start, with a file in it, and then moved away wholesale.
    writeFile(m_home + QStringLiteral("/Projects/plan/steps.txt"), "first milestone");
    EXPECT_TRUE(eventually(QStringLiteral("first milestone"), {"steps.txt"}));
    ASSERT_TRUE(QFile::rename(m_home + QStringLiteral("/Projects"),
                              m_home + QStringLiteral("/.trash-projects")));
    EXPECT_TRUE(eventually(QStringLiteral("first milestone"), {}));

    ASSERT_TRUE(QFile::remove(m_home + QStringLiteral("/Documents/renamed.txt")));
    EXPECT_TRUE(eventually(QStringLiteral("rewritten words"), {}));
}

// A log or a note a program keeps open is read once it is quiet, not when closed.
TEST_F(IndexServiceTest, FileWrittenWithoutClosingIsReadOnceQuiet)
{
    writeFile(m_home + QStringLiteral("/notes/start.txt"), "service is up");
    startService();
    ASSERT_TRUE(eventually(QStringLiteral("service is up"), {"start.txt"}));
    QFile log(m_home + QStringLiteral("/notes/journal.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("morning entry about tulips\n");
    log.flush();
    EXPECT_TRUE(eventually(QStringLiteral("morning entry about tulips"), {"journal.log"}));
    log.write("evening entry about roses\n");
    log.flush();
    EXPECT_TRUE(eventually(QStringLiteral("evening entry about roses"), {"journal.log"}));
    EXPECT_TRUE(log.isOpen());
}

// Under the idle profile the service reads at most 410 KiB/s. A huge sparse
// video is read 4 KiB deep and costs that much, not its size; a large text file
// makes the pass wait minutes, during which a saved file is still found and
// SIGTERM still ends the service at once.
TEST_F(IndexServiceTest, IdleProfileChargesWhatWasReadAndWaitsInterruptibly)
{
    const QString ini = m_home + QStringLiteral("/.config/lanternfly-desktop/ContentIndex.ini");
    ASSERT_TRUE(IndexParameters::ensureExists(ini));
    ASSERT_TRUE(IndexParameters::applyProfile(ini, 3));
    QByteArray parameters =
        m_folder.read(QStringLiteral("home/.config/lanternfly-desktop/ContentIndex.ini"));
    // The machine's load must not hold the live changes back here.
    parameters.replace("DelayUsnReadOnLowResource=1", "DelayUsnReadOnLowResource=0");
    parameters.replace("Folders=" + QFile::encodeName(QDir::homePath()),
                       "Folders=" + QFile::encodeName(m_home));
    writeFile(ini, parameters);

    // Walked in this order: the video, the notes, the ledger, then the rest.
    QFile video(m_home + QStringLiteral("/movie.mkv"));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    ASSERT_TRUE(video.resize(qint64(4) << 30));
    video.close();
    for (int i = 0; i < 10; ++i)
        writeFile(m_home + QStringLiteral("/a/note%1.txt").arg(i),
                  "early note " + QByteArray::number(i));
    QByteArray ledger = "gigantic ledger opening\n";
    while (ledger.size() < (65 << 20))
        ledger += "bulk words of a long ledger line that goes on and on\n";
    writeFile(m_home + QStringLiteral("/a/b/ledger.txt"), ledger);
    ledger.clear();
    for (int i = 0; i < 10; ++i)
        writeFile(m_home + QStringLiteral("/a/b/c/late%1.txt").arg(i), "late file");

    startService();
    QStringList notes;
    for (int i = 0; i < 10; ++i)
        notes << QStringLiteral("note%1.txt").arg(i);
    ASSERT_TRUE(eventually(QStringLiteral("early note"), notes, 30000));
    // Written, and the pass now owes 160 s of reading.
    ASSERT_TRUE(eventually(QStringLiteral("gigantic ledger opening"), {"ledger.txt"}, 30000));
    writeFile(m_home + QStringLiteral("/saved.txt"), "saved while the pass waits");
    EXPECT_TRUE(eventually(QStringLiteral("saved while the pass waits"), {"saved.txt"}, 15000));
    EXPECT_TRUE(search(m_catalog, QStringLiteral("late file")).size() < 10);

    // Ended long before the minutes the pass still owes, even on a busy machine.
    QElapsedTimer ending;
    ending.start();
    m_service.terminate();
    ASSERT_TRUE(m_service.waitForFinished(30000));
    EXPECT_LT(ending.elapsed(), 20000);
    EXPECT_EQ(m_service.exitCode(), 0);
}

TEST_F(IndexServiceTest, OneServicePerUserAndParameterChangesApply)
{
    writeFile(m_home + QStringLiteral("/notes/app.log"), "log line words");
    writeFile(m_home + QStringLiteral("/notes/keep.txt"), "kept words");
    startService();
    ASSERT_TRUE(eventually(QStringLiteral("log line words"), {"app.log"}));

    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.start(QStringLiteral(LF_BIN_DIR "/lanternfly-index"), {QStringLiteral("serve")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), IndexCommand::AlreadyRunning);
    // Nor does a one-off pass write beside the service.
    QProcess update;
    update.setProcessEnvironment(m_environment);
    update.start(QStringLiteral(LF_BIN_DIR "/lanternfly-index"), {QStringLiteral("update")});
    ASSERT_TRUE(update.waitForFinished(10000));
    EXPECT_EQ(update.exitCode(), IndexCommand::AlreadyRunning);
    EXPECT_TRUE(update.readAllStandardError().contains("service runs"));

    // Excluding *.log in the parameter file removes what it matches.
    const QString ini = m_home + QStringLiteral("/.config/lanternfly-desktop/ContentIndex.ini");
    QByteArray text =
        m_folder.read(QStringLiteral("home/.config/lanternfly-desktop/ContentIndex.ini"));
    text.replace("Exclude=", "Exclude=*.log;");
    writeFile(ini, text);
    EXPECT_TRUE(eventually(QStringLiteral("log line words"), {}));
    EXPECT_EQ(search(m_catalog, QStringLiteral("kept words")), QStringList({"keep.txt"}));

    // The catalogue deleted under the running service is made again.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(m_catalog + QLatin1String(suffix));
    EXPECT_TRUE(eventually(QStringLiteral("kept words"), {"keep.txt"}));

    m_service.terminate();
    ASSERT_TRUE(m_service.waitForFinished(10000));
    EXPECT_EQ(m_service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_service.exitCode(), 0);
}

TEST(IndexCommandTest, ScriptsGetRowsAndExitCodes)
{
    TestFolder folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    writeFile(home + QStringLiteral("/a.txt"), "tab separated result");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    const auto run = [&](const QStringList& arguments, QByteArray* output = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LF_BIN_DIR "/lanternfly-index"), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitCode();
    };
    EXPECT_EQ(run({"search", "anything"}), IndexCommand::CatalogError); // nothing indexed yet
    EXPECT_EQ(run({"update"}), IndexCommand::Ok);
    {
        // The first pass merged its words once at the end; later changes merge as they come.
        SqliteDb db;
        db.open(QFile::encodeName(home + QStringLiteral("/.cache/lanternfly-desktop/catalog.db"))
                    .toStdString(),
                SQLITE_OPEN_READONLY);
        SqliteStmt merging(db, "SELECT v FROM text_config WHERE k = 'automerge'");
        ASSERT_TRUE(merging.step());
        EXPECT_EQ(merging.integer(0), 4);
    }
    QByteArray output;
    EXPECT_EQ(run({"search", "separated", "result"}, &output), IndexCommand::Ok);
    EXPECT_EQ(output, QFile::encodeName(home) + "/a.txt\n");
    EXPECT_EQ(run({"query", "SELECT Filename, Size FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') "
                            "WHERE CONTAINS('\"tab separated\"')"},
                  &output),
              IndexCommand::Ok);
    EXPECT_EQ(output, "a.txt\t20\n");
    EXPECT_EQ(run({"search", "absent"}), IndexCommand::NoRows);
    EXPECT_EQ(run({"query", "SELECT Title"}), IndexCommand::Usage);
    EXPECT_EQ(run({"frobnicate"}), IndexCommand::Usage);
    EXPECT_EQ(run({"--frobnicate", "stats"}), IndexCommand::Usage);
    EXPECT_EQ(run({}), IndexCommand::Usage);
    for (const char* asked : {"help", "--help", "-h"}) {
        EXPECT_EQ(run({asked}, &output), IndexCommand::Ok) << asked;
        EXPECT_TRUE(output.startsWith("usage: lanternfly-index <command>\n")) << asked;
    }
    for (const char* asked : {"--version", "-v"}) {
        EXPECT_EQ(run({asked}, &output), IndexCommand::Ok) << asked;
        EXPECT_TRUE(QString::fromUtf8(output).contains(
            QRegularExpression(QStringLiteral("^lanternfly-index \\d+\\.\\d+.*\n$"))))
            << output.constData();
    }
    // After the command every word is the command's, dashes and all.
    EXPECT_EQ(run({"search", "--version"}, &output), IndexCommand::NoRows);
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(run({"stats"}, &output), IndexCommand::Ok);
    EXPECT_TRUE(output.contains("files\t1\n"));
    // A name that is no UTF-8 is printed as the file system has it, so a script can open it.
    const QByteArray latin = QFile::encodeName(home) + "/caf\xe9.txt";
    {
        FILE* raw = std::fopen(latin.constData(), "w");
        ASSERT_NE(raw, nullptr);
        std::fputs("latin bistro menu", raw);
        std::fclose(raw);
    }
    EXPECT_EQ(run({"update"}), IndexCommand::Ok);
    EXPECT_EQ(run({"search", "latin", "bistro"}, &output), IndexCommand::Ok);
    EXPECT_EQ(output, latin + "\n");
    // The search box's query syntax too; a mistake is the caller's.
    EXPECT_EQ(run({"search", "bistro", "ext:txt", "-menu"}, &output), IndexCommand::NoRows);
    EXPECT_EQ(run({"search", "bistr*", "ext:txt"}, &output), IndexCommand::Ok);
    EXPECT_EQ(output, latin + "\n");
    EXPECT_EQ(run({"search", "bistro", "size>lots"}, &output), IndexCommand::Usage);
    ::unlink(latin.constData());
}

} // namespace
