/*
 * Checks the tray's index item through one cycle. With no status file it reads "Not running".
 * After a status file from a live process is written and the menu is about to show, it reads the
 * indexing counts. Each trigger then flips the paused flag in the parameter file and keeps the
 * folder list.
 */
#include "app/IndexTrayItem.h"

#include "indexer/IndexParameters.h"
#include "indexer/IndexStatus.h"
#include "shell/SidebarTray.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The tray's index item follows the service's status file and pauses and
// resumes through the parameter file.
TEST(IndexTrayItemTest, ShowsTheStateAndPausesOrResumes)
{
    TestFolder folder;
    const QString parameters = folder.filePath(QStringLiteral("ContentIndex.ini"));
    const QString statusPath = folder.filePath(QStringLiteral("status"));
    // The parameter file starts with a folder list, so the check after triggering can show that
    // pausing leaves the folders alone.
    folder.write(QStringLiteral("ContentIndex.ini"), "[Catalog]\nFolders=/srv/docs\n");
    QWidget window;
    SidebarTray tray(&window, [] { return false; });
    RecordingServices services;
    IndexTrayItem item(tray, services, parameters, statusPath);
    QAction* action = tray.indexItem();
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(action->text(), QStringLiteral("Pause indexing (Not running)"));

    IndexStatus status;
    status.state = IndexStatus::State::Indexing;
    status.done = 5;
    status.waiting = 7;
    // The current process's id makes the status look as if it comes from a running service.
    status.pid = ::getpid();
    folder.write(QStringLiteral("status"), status.serialize());
    // The text is refreshed only when the menu is about to open; writing the file alone does not
    // change it.
    emit tray.menu()->aboutToShow();
    EXPECT_EQ(action->text(), QStringLiteral("Pause indexing (Indexing: 5 done, 7 waiting)"));
    EXPECT_FALSE(action->isChecked());

    action->trigger();
    EXPECT_TRUE(IndexParameters::load(parameters).paused);
    EXPECT_EQ(IndexParameters::load(parameters).folders, QStringList{"/srv/docs"});
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(action->text(), QStringLiteral("Pause indexing (Paused)"));

    action->trigger();
    EXPECT_FALSE(IndexParameters::load(parameters).paused);
    EXPECT_FALSE(action->isChecked());
    // Neither pausing nor resuming shows a balloon.
    EXPECT_TRUE(services.balloons().empty());
}

} // namespace
