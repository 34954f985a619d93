/*
 * Checks the index settings group against a real lanternfly-index serve process, with a private
 * home set up for that process. SetUp points HOME and the XDG folders at the test folder, so the
 * service's catalog and status file land where found() and the status line read them. The test
 * writes a parameter file, starts the service and waits until the first folder's text shows up in
 * the catalog. It then loads the group, changes its folders, exclusions and pause box, and saves.
 * It checks that the service re-indexes, that the file keeps its hand-made lines, and that the
 * status line follows.
 */
#include "app/IndexSettingsGroup.h"

#include "indexer/StatementProvider.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders first, so callers can name a file deep inside a folder that
// does not exist yet.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The dialog's index settings against the real service: what Save writes is
// what lanternfly-index serve follows.
class IndexSettingsGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from the real environment and overrides only the home and XDG variables, so the
        // service finds its binaries but keeps all its state inside the test folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/.run"));
        // The runtime folder is made in advance because the status file path passed to the group
        // lies inside it.
        QDir().mkpath(m_home + QStringLiteral("/.run"));
        m_service.setProcessEnvironment(environment);
        // Sends the service's stderr straight into the test output, so its messages can be seen
        // when a wait times out.
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    void TearDown() override
    {
        // Asks the service to stop and waits up to 10 seconds, so it does not go on touching the
        // test folder while that folder is removed.
        m_service.terminate();
        m_service.waitForFinished(10000);
    }
    QStringList found(const QString& phrase) const
    {
        QStringList names;
        try {
            // Asks for every file name under the root whose contents hold the exact phrase; the %1
            // sits inside double quotes, so a phrase of several words is searched as one.
            const StatementResult result =
                StatementProvider(m_home + QStringLiteral("/.cache/lanternfly-desktop/catalog.db"))
                    .run(QStringLiteral("SELECT Filename FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') "
                                        "WHERE CONTAINS('\"%1\"')")
                             .arg(phrase));
            // The first column holds the file name as UTF-8 bytes.
            for (const QVariantList& row : result.rows)
                names << QString::fromUtf8(row.at(0).toByteArray());
        } catch (const StatementError&) {
            // Not made yet.
        }
        return names;
    }
    // Polls the catalog for up to 20 seconds because the service indexes in the background; on
    // timeout the failure message carries what was last found, not just "false".
    bool eventually(const QString& phrase, const QStringList& expected)
    {
        if (waitUntil([&] { return found(phrase) == expected; }, std::chrono::seconds(20)))
            return true;
        ADD_FAILURE() << phrase.toStdString() << " found "
                      << found(phrase).join(u',').toStdString();
        return false;
    }

    TestFolder m_folder;
    // Default member initializers run in declaration order, so m_folder must come before m_home,
    // and m_home before m_parameters.
    QString m_home = m_folder.filePath(QStringLiteral("home"));
    QString m_parameters = m_home + QStringLiteral("/.config/lanternfly-desktop/ContentIndex.ini");
    QProcess m_service;
};

TEST_F(IndexSettingsGroupTest, FolderAddedIsIndexedAndFolderRemovedLeaves)
{
    const QString first = m_home + QStringLiteral("/first");
    const QString second = m_home + QStringLiteral("/second folder");
    writeFile(first + QStringLiteral("/alpha.txt"), "alpha words");
    writeFile(second + QStringLiteral("/beta.txt"), "beta words");
    // ScanBackoff=0 and the leading comment are lines the group does not edit; the check at the
    // end shows that a save keeps them.
    writeFile(m_parameters, "; tuned by hand\n[ContentIndex]\nScanBackoff=0\n[Catalog]\nFolders=" +
                                QFile::encodeName(first) + "\nExclude=*.tmp\n");
    m_service.start(QStringLiteral(LF_BIN_DIR "/lanternfly-index"), {QStringLiteral("serve")});
    ASSERT_TRUE(m_service.waitForStarted(5000));
    ASSERT_TRUE(eventually(QStringLiteral("alpha words"), {"alpha.txt"}));

    // The folder picker stands in for a dialog and returns the second folder whatever parent it is
    // given.
    IndexSettingsGroup group([&](QWidget*) { return second; }, m_parameters,
                             m_home + QStringLiteral("/.run/lanternfly-index.status"));
    group.show();
    group.load();
    ASSERT_EQ(group.folders()->count(), 1);
    EXPECT_EQ(group.folders()->item(0)->text(), first);
    EXPECT_EQ(group.excludeEdit()->text(), QStringLiteral("*.tmp"));
    // The file has no PauseOnBattery key, yet the box starts checked.
    EXPECT_TRUE(group.batteryCheck()->isChecked());
    EXPECT_TRUE(waitUntil([&] {
        group.refreshStatus();
        return group.statusLine()->text().endsWith(QStringLiteral("Watching for changes"));
    })) << group.statusLine()->text().toStdString();
    EXPECT_TRUE(group.statusLine()->text().startsWith(QStringLiteral("1 file, ")));

    QTest::mouseClick(group.addButton(), Qt::LeftButton);
    group.folders()->setCurrentRow(0);
    QTest::mouseClick(group.removeButton(), Qt::LeftButton);
    ASSERT_EQ(group.folders()->count(), 1);
    EXPECT_EQ(group.folders()->item(0)->text(), second);
    // The spaces and the trailing separator are dropped on save, so the file gets "*.tmp;*.bak".
    group.excludeEdit()->setText(QStringLiteral("*.tmp ;  *.bak;"));
    QString error;
    ASSERT_TRUE(group.save(&error)) << error.toStdString();

    EXPECT_TRUE(eventually(QStringLiteral("beta words"), {"beta.txt"}));
    // An empty list means the first folder's file has left the catalog once it is no longer
    // listed.
    EXPECT_TRUE(eventually(QStringLiteral("alpha words"), {}));
    QFile file(m_parameters);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The hand-written comment, the foreign section and the key order stay as they were; the
    // Paused and PauseOnBattery keys are added after Exclude.
    EXPECT_EQ(file.readAll(),
              "; tuned by hand\n[ContentIndex]\nScanBackoff=0\n[Catalog]\nFolders=" +
                  QFile::encodeName(second) +
                  "\nExclude=*.tmp;*.bak\nPaused=0\nPauseOnBattery=1\n");

    // Paused from the dialog: the service says so, and the line shows it.
    group.pauseCheck()->setChecked(true);
    ASSERT_TRUE(group.save(&error)) << error.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        group.refreshStatus();
        return group.statusLine()->text().endsWith(QStringLiteral("Paused"));
    })) << group.statusLine()->text().toStdString();
}

} // namespace
