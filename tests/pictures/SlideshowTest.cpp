/*
 * Tests a slideshow that scans the pictures folder on a one-second single-shot timer, then shows
 * the found pictures in turn every ten seconds, and tests what a click on the picture box opens.
 * The fixture gives the Slideshow a sidebar widget, the file list and index that it fills and
 * advances, recording services, and a UserFolders whose folder lookup can be held at a semaphore.
 * The tests call the timer slots themselves, and tick() waits for exactly one of the three answer
 * signals. The later tests cover the 10 ms retry after a failing picture, exiting while the
 * scanning thread still runs, and the show on the assembled sidebar.
 */
#include "pictures/Slideshow.h"

#include "app/SidebarAssembly.h"
#include "core/LFGlobals.h"
#include "core/SidebarServices.h"
#include "pictures/PicThread.h"
#include "platform/UserFolders.h"
#include "shell/MainForm.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kBound = 10000; // ms; a bound on waits, never a pace

class FixedFolders : public UserFolders
{
public:
    explicit FixedFolders(QString folder) : m_folder(std::move(folder)) {}
    // With gate set, each call takes one permit, so a gate built with none holds the caller until
    // the test releases one.
    QString picturesFolder() const override
    {
        if (gate)
            gate->acquire();
        return m_folder;
    }
    // When set, the scan waits here until the test lets it go.
    QSemaphore* gate = nullptr;

private:
    QString m_folder;
};

// Derives from QObject so tick() can call connect unqualified.
class SlideshowTest : public QObject, public ::testing::Test
{
protected:
    // The picture box and status label are taken from the show as soon as it is built, for the
    // checks that follow.
    Slideshow& start()
    {
        m_show = std::make_unique<Slideshow>(m_sidebar, m_files, m_index, m_services, m_folders);
        m_picture = m_show->pictureBox();
        m_status = m_show->statusLabel();
        return *m_show;
    }
    QTimer* timer(const char* name) { return m_sidebar.findChild<QTimer*>(name); }
    // The test drives the ticks itself: notes how the show armed its timer, then stops it.
    QString takeOverShowTimer()
    {
        // The result reads like "10" or "10000 off", the interval followed by " off" when the
        // timer was stopped. It is stopped in any case, so no tick comes except those the test
        // makes.
        QTimer* show = timer("ShowPicsTimer");
        const QString state = QString::number(show->interval()) + (show->isActive() ? "" : " off");
        show->stop();
        return state;
    }

    // Writes a solid-colour image, as png when the name ends in png and as jpeg otherwise, and
    // creates any subfolders in the name; returns the full path.
    QString picture(const QString& name, QColor colour = Qt::red, QSize size = {300, 200})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_folder.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, name.endsWith("png") ? "png" : "jpeg"));
        return path;
    }

    // Runs one tick and waits for its answer, and for nothing else, so that
    // no timer of the show fires meanwhile. Returns which answer came.
    QString tick()
    {
        // With an empty list there is nothing to wait for, so the result is "none" and the loop
        // never runs.
        m_show->ShowPicsTimerTimer();
        if (m_files.isEmpty())
            return "none";
        QString answer = "no answer";
        QEventLoop loop;
        const auto answerWith = [&](const char* what) {
            // what is captured by value because the outer lambda returns before the signal fires;
            // answer and loop are taken by reference.
            return [&, what](const QString& path) {
                answer = QString::fromLatin1(what) + " " + QFileInfo(path).fileName();
                loop.quit();
            };
        };
        connect(m_show.get(), &Slideshow::pictureShown, &loop, answerWith("shown"));
        connect(m_show.get(), &Slideshow::pictureMissing, &loop, answerWith("missing"));
        connect(m_show.get(), &Slideshow::pictureFailed, &loop, answerWith("failed"));
        // If no answer signal arrives within kBound, the result stays "no answer".
        QTimer::singleShot(kBound, &loop, &QEventLoop::quit);
        loop.exec();
        return answer;
    }

    TestFolder m_folder;
    QWidget m_sidebar;
    QLabel* m_picture = nullptr;
    QLabel* m_status = nullptr;
    // The Slideshow fills this list and advances this index; the tests read both.
    QStringList m_files;
    int m_index = 0;
    RecordingServices m_services;
    // Members are built in declaration order, so this initializer can read m_folder, declared
    // above it. m_show is declared last, so it is destroyed before the list, the index and the
    // services it was given.
    FixedFolders m_folders{m_folder.filePath("Pictures")};
    std::unique_ptr<Slideshow> m_show;
};

TEST_F(SlideshowTest, ScanOneSecondAfterStartThenShowEveryTenSeconds)
{
    picture("Pictures/a.jpg");
    picture("Pictures/sub/b.png");
    // Not a picture, so the list expected below leaves it out.
    m_folder.write("Pictures/notes.txt", "x");
    start();
    ASSERT_NE(timer("LoadPicsTimer"), nullptr);
    EXPECT_TRUE(timer("LoadPicsTimer")->isActive());
    EXPECT_TRUE(timer("LoadPicsTimer")->isSingleShot());
    EXPECT_EQ(timer("LoadPicsTimer")->interval(), 1000);
    ASSERT_NE(timer("ShowPicsTimer"), nullptr);
    EXPECT_FALSE(timer("ShowPicsTimer")->isActive());

    QSignalSpy published(m_show.get(), &Slideshow::picturesPublished);
    m_show->LoadPicsTimerTimer();
    EXPECT_FALSE(timer("LoadPicsTimer")->isActive());
    ASSERT_TRUE(published.wait(kBound));
    // Sorted before the comparison, so the check does not depend on the order of the scan.
    m_files.sort();
    EXPECT_EQ(m_files, QStringList({m_folder.filePath("Pictures/a.jpg"),
                                    m_folder.filePath("Pictures/sub/b.png")}));
    EXPECT_TRUE(timer("ShowPicsTimer")->isActive());
    EXPECT_EQ(timer("ShowPicsTimer")->interval(), 10000);
    EXPECT_EQ(m_status->text(), "Scaning My Pictures Folder...");
}

TEST_F(SlideshowTest, ShowsInTurnStartingWithTheSecondAndOpensThePictureOnShow)
{
    // The index starts at 0, so the first tick already moves on to B.
    start().PublishPictures(
        {picture("A.jpg"), picture("B.png", Qt::green, {30, 10}), picture("C.jpg", Qt::blue)});
    m_services.clear();
    QStringList shown;
    for (int i = 0; i < 4; ++i)
        shown << tick();
    EXPECT_EQ(shown, QStringList({"shown B.png", "shown C.jpg", "shown A.jpg", "shown B.png"}));
    EXPECT_EQ(m_status->text(), "");
    // B is 30 by 10; scaled by 5 it becomes 150 by 50.
    EXPECT_EQ(m_picture->pixmap().size(), QSize(150, 50)); // B scaled up to fit, ratio kept
    EXPECT_EQ(timer("ShowPicsTimer")->interval(), 10000);

    // A click on the picture box, even through the status label's area, opens B.
    const QPoint middle = m_picture->rect().center();
    QMouseEvent release(QEvent::MouseButtonRelease, middle, m_picture->mapToGlobal(middle),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_picture, &release);
    EXPECT_EQ(m_services.opened(), QStringList{m_folder.filePath("B.png")});
    // The label lets mouse events through, so a click over it reaches the picture box.
    EXPECT_TRUE(m_status->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(SlideshowTest, SinglePictureIsShownAtEveryTick)
{
    start().PublishPictures({picture("only.jpg")});
    EXPECT_EQ(tick(), "shown only.jpg");
    EXPECT_EQ(tick(), "shown only.jpg");
}

TEST_F(SlideshowTest, EmptyFolderSaysNoPicturesAndClicksDoNothing)
{
    QDir().mkpath(m_folder.filePath("Pictures"));
    start();
    // A click with no list yet must open nothing; the final check covers this call as well.
    m_show->PICClick(); // before the scan ends
    QSignalSpy published(m_show.get(), &Slideshow::picturesPublished);
    m_show->LoadPicsTimerTimer();
    ASSERT_TRUE(published.wait(kBound));
    EXPECT_EQ(tick(), "none");
    EXPECT_EQ(m_status->text(), "No Pictures...");
    m_show->PICClick();
    EXPECT_TRUE(m_services.opened().isEmpty());
}

TEST_F(SlideshowTest, RemovedFileKeepsThePictureOnShowForItsTurn)
{
    start().PublishPictures({picture("A.jpg"), picture("B.jpg"), picture("C.jpg")});
    ASSERT_EQ(tick(), "shown B.jpg");
    const QPixmap onShow = m_picture->pixmap();
    // C is deleted after B is on screen, so the next tick finds it missing.
    QFile::remove(m_folder.filePath("C.jpg"));
    EXPECT_EQ(tick(), "missing C.jpg");
    EXPECT_EQ(m_picture->pixmap().cacheKey(), onShow.cacheKey());
    // A click opens what is on screen, not the file the tick moved on to.
    m_show->PICClick();
    EXPECT_EQ(m_services.opened(), QStringList{m_folder.filePath("B.jpg")});
    EXPECT_EQ(timer("ShowPicsTimer")->interval(), 10000);
    // The missing C still used its turn, so the tick after it wraps round to A.
    EXPECT_EQ(tick(), "shown A.jpg");
}

TEST_F(SlideshowTest, FailingPictureIsSkippedAfterTenMilliseconds)
{
    // A valid JPEG under a name without a dot, so only the name differs from real.jpg.
    QFile::copy(picture("real.jpg"), m_folder.filePath("holidayjpg"));
    start().PublishPictures(
        {m_folder.filePath("real.jpg"), m_folder.filePath("holidayjpg"), picture("next.jpg")});
    // The timer armed by publishing is stopped first, so only ticks made by the test run.
    takeOverShowTimer();
    EXPECT_EQ(tick(), "failed holidayjpg");
    // After a failure the timer is set to 10 ms and started. After a shown picture only its
    // interval goes back to 10000, and it stays stopped as the test left it.
    EXPECT_EQ(takeOverShowTimer(), "10");
    EXPECT_EQ(tick(), "shown next.jpg");
    EXPECT_EQ(takeOverShowTimer(), "10000 off");
}

TEST_F(SlideshowTest, WhenEveryPictureFailsOneRoundIsQuickThenTheNormalPace)
{
    m_folder.write("a.wmf", "metafile");
    m_folder.write("b.jpg", "not a jpeg");
    m_folder.write("c.emf", "metafile");
    // None of the three files holds a readable image. The index starts at 0, so b.jpg is tried
    // first.
    start().PublishPictures(
        {m_folder.filePath("a.wmf"), m_folder.filePath("b.jpg"), m_folder.filePath("c.emf")});
    takeOverShowTimer();
    QStringList answers;
    for (int i = 0; i < 4; ++i) {
        const QString answer = tick();
        answers << answer + ", then " + takeOverShowTimer();
    }
    // Every picture failed in turn: no spinning through the list every 10 ms.
    EXPECT_EQ(answers,
              QStringList({"failed b.jpg, then 10", "failed c.emf, then 10",
                           "failed a.wmf, then 10000 off", "failed b.jpg, then 10000 off"}));
    // No picture was ever shown, so the box holds no pixmap.
    EXPECT_TRUE(m_picture->pixmap().isNull());
}

TEST_F(SlideshowTest, ExitDuringTheScanOfALargeTreeLeavesTheListAlone)
{
    // 150 folders of 20 empty files each, 3000 files in all, so the scan is still running when the
    // show is destroyed.
    for (int folder = 0; folder < 150; ++folder) {
        const QString name = QStringLiteral("Pictures/f%1/").arg(folder);
        QDir().mkpath(m_folder.filePath(name));
        for (int file = 0; file < 20; ++file)
            m_folder.write(name + QStringLiteral("p%1.jpg").arg(file), QByteArray());
    }
    start().LoadPicsTimerTimer();
    m_show.reset(); // the exit: cancels and waits, no hand-over
    EXPECT_TRUE(m_files.isEmpty());
}

TEST_F(SlideshowTest, ExitWhileTheScanWaitsInItsHandOverDoesNotHang)
{
    picture("Pictures/a.jpg");
    // Built with no permits, so the scan stops at picturesFolder until the release below.
    QSemaphore gate;
    m_folders.gate = &gate;
    start().LoadPicsTimerTimer();
    QSemaphore atHandOver;
    // No context object: the slot runs on the scanning thread, right where it signals.
    QObject::connect(m_show->scanner(), &PicThread::handOverStarting,
                     [&atHandOver] { atHandOver.release(); });
    // Lets the scan go on only once the connection is in place, so handOverStarting can't be
    // missed.
    gate.release();
    // This thread runs no events meanwhile, so the scan ends up blocked in its hand-over.
    ASSERT_TRUE(atHandOver.tryAcquire(1, kBound));
    // stop() returns while the scan is blocked in its hand-over and leaves no scanner behind.
    m_show->stop();
    EXPECT_EQ(m_show->scanner(), nullptr);
    // Delivers anything the scan had queued; the list must still be empty.
    QApplication::processEvents();
    EXPECT_TRUE(m_files.isEmpty());
}

TEST_F(SlideshowTest, RunsOnTheSidebarsOwnPanel)
{
    m_folder.write("Temp.ini", {});
    LFGlobals globals;
    FakeSystemInfo system(m_folder.filePath("lanternfly-desktop"));
    SidebarPlatform platform;
    platform.userFolders = &m_folders;
    // The assembled sidebar gets the fixture's FixedFolders, so it scans the test folder.
    SidebarAssembly sidebar(globals, system, m_folder.filePath("lanternfly-desktop.INI"), platform);
    MainForm& window = sidebar.window();
    auto* status = window.findChild<QLabel*>("PICLabel");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Scaning My Pictures Folder...");
    Slideshow& show = sidebar.slideshow();
    // Stops the scan started by the assembly before publishing two pictures directly.
    show.stop();
    show.PublishPictures({picture("A.jpg"), picture("B.jpg", Qt::darkCyan, {1600, 1200})});
    QSignalSpy shown(&show, &Slideshow::pictureShown);
    show.ShowPicsTimerTimer();
    ASSERT_TRUE(shown.wait(kBound));
    // After one tick the globals' PictureIndex is 1, the same advance from index 0 as the
    // fixture's tests.
    EXPECT_EQ(globals.PictureIndex, 1);
    // 1600 by 1200 scaled to a width of 150 gives 1200 × 150 / 1600 = 112.5, shown as 112.
    EXPECT_EQ(window.findChild<QLabel*>("PIC")->pixmap().size(), QSize(150, 112));
    EXPECT_EQ(status->text(), "");
    EXPECT_NE(window.findChild<QTimer*>("ShowPicsTimer"), nullptr);
    // A screenshot of the lower panels when asked for: LF_SCREENSHOT=/path/to.png
    if (const QString path = qEnvironmentVariable("LF_SCREENSHOT"); !path.isEmpty()) {
        window.resize(217, 900);
        window.show();
        QApplication::processEvents();
        QWidget* note = window.findChild<QWidget*>("NodePanel");
        QWidget* pictures = window.findChild<QWidget*>("PicPanel");
        window.grab(QRect(0, note->y(), 217, note->height() + pictures->height())).save(path);
    }
    show.stop();
    // The sidebar's FormDestroy is run after the show is stopped, before the sidebar and globals
    // go out of scope.
    sidebar.FormDestroy();
}

} // namespace
