/*
 * Runs a picture slideshow on a sidebar panel. A single-shot timer starts a folder scan on its own
 * thread after one second. The scan hands its file list back through a blocking queued call, and
 * that starts a repeating timer whose ticks ask an asynchronous decoder for the next picture.
 * Answers are matched by request number, so only the latest tick's picture is shown, and failures
 * bring the next tick forward so broken files are skipped quickly. The list and index are the
 * caller's variables, shared by reference. stop ends the timers, the hand-over receiver and the
 * scan thread, in that order.
 */
#include "pictures/Slideshow.h"

#include "core/SidebarServices.h"
#include "pictures/PicThread.h"
#include "pictures/PictureDecoder.h"
#include "pictures/PicturesLog.h"
#include "pictures/ShowOrder.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

// Both labels are children of the panel; the QPointers turn null if the panel deletes them first.
Slideshow::Slideshow(QWidget& panel, QStringList& pictureFiles, int& pictureIndex,
                     SidebarServices& services, const UserFolders& folders)
    : m_pictureFiles(pictureFiles), m_pictureIndex(pictureIndex), m_services(services),
      m_folders(folders), m_picture(new QLabel(&panel)), m_status(new QLabel(&panel)),
      m_decoder(std::make_unique<PictureDecoder>())
{
    m_picture->setObjectName(QStringLiteral("PIC"));
    m_picture->setGeometry(34, 17, 150, 114);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->setStyleSheet(QStringLiteral("background-color: rgb(48, 48, 48);"));
    m_status->setObjectName(QStringLiteral("PICLabel"));
    // As wide as the picture box and two lines high, so the status is never cut off.
    m_status->setGeometry(36, 60, 146, 30);
    m_status->setText(QStringLiteral("Scaning My Pictures Folder..."));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    QFont smallFont(QStringLiteral("FuturaFuturisC"));
    smallFont.setPixelSize(11);
    m_status->setFont(smallFont);
    m_status->setStyleSheet(QStringLiteral("color: white;"));
    // The panel may be on show already.
    m_picture->show();
    m_status->show();
    // The filter turns a left-button release inside the box into PICClick.
    m_picture->installEventFilter(this);
    // The status lies over the middle of the picture; clicks go through to it.
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The decoder's fifth argument is not used.
    connect(m_decoder.get(), &PictureDecoder::decoded, this,
            [this](quint64 request, const QString& path, int outcome, const QImage& image,
                   const QString&) { showDecoded(request, path, outcome, image); });

    // The timers are children of the panel and not of this object, which is why stop checks them
    // through their QPointers.
    m_loadTimer = new QTimer(&panel);
    m_loadTimer->setObjectName(QStringLiteral("LoadPicsTimer"));
    m_loadTimer->setInterval(1000);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, &Slideshow::LoadPicsTimerTimer);

    m_showTimer = new QTimer(&panel);
    m_showTimer->setObjectName(QStringLiteral("ShowPicsTimer"));
    m_showTimer->setInterval(kShowInterval);
    connect(m_showTimer, &QTimer::timeout, this, &Slideshow::ShowPicsTimerTimer);

    // The scan must never hand over once the exit steps have begun.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Slideshow::stop);
    m_loadTimer->start();
}

QLabel* Slideshow::pictureBox() const
{
    return m_picture;
}

QLabel* Slideshow::statusLabel() const
{
    return m_status;
}

QTimer* Slideshow::loadTimer() const
{
    return m_loadTimer;
}

QTimer* Slideshow::showTimer() const
{
    return m_showTimer;
}

Slideshow::~Slideshow()
{
    stop();
}

void Slideshow::stop()
{
    if (m_loadTimer)
        m_loadTimer->stop();
    if (m_showTimer)
        m_showTimer->stop();
    // First the receiver, so a scan blocked in its hand-over is let go, then the wait.
    m_handOver.reset();
    if (m_scanner) {
        m_scanner->requestInterruption();
        m_scanner->wait();
        m_scanner.reset();
    }
}

void Slideshow::LoadPicsTimerTimer()
{
    m_loadTimer->stop();
    // A scan that is already running is not started a second time.
    if (m_scanner)
        return;
    m_scanner = std::make_unique<PicThread>(m_folders);
    // A new receiver for each scan; stop deletes it to release a scan that is waiting to hand
    // over.
    m_handOver = std::make_unique<QObject>();
    connect(
        m_scanner.get(), &PicThread::picturesFound, m_handOver.get(),
        [this](const QStringList& files) { PublishPictures(files); }, Qt::BlockingQueuedConnection);
    // Because the connection is a blocking queued one, the scan thread waits until PublishPictures
    // has run on the receiver's thread.
    m_scanner->start(QThread::LowestPriority);
}

void Slideshow::PublishPictures(const QStringList& foundFiles)
{
    // This writes straight into the sidebar's list through the reference.
    m_pictureFiles = foundFiles;
    qCInfo(lcPictures) << m_pictureFiles.size() << "pictures to show";
    // The first picture comes one full show interval after the list arrives.
    m_showTimer->start();
    emit picturesPublished();
}

void Slideshow::ShowPicsTimerTimer()
{
    // This undoes the short interval a failure may have set. On a running timer it also restarts
    // the countdown.
    m_showTimer->setInterval(kShowInterval);
    if (m_pictureFiles.isEmpty()) {
        m_status->setText(QStringLiteral("No Pictures..."));
        return;
    }
    m_status->clear();
    // The next index is chosen from the current one and the list size.
    m_pictureIndex = nextPictureIndex(m_pictureIndex, int(m_pictureFiles.size()));
    // The picture on show stays until the next one is decoded.
    m_decoder->request(++m_lastRequest, m_pictureFiles.at(m_pictureIndex), m_picture->size(),
                       m_picture->devicePixelRatioF());
}

void Slideshow::showDecoded(quint64 request, const QString& path, int outcome, const QImage& image)
{
    // A late answer to an earlier tick has been overtaken.
    if (request != m_lastRequest || !m_picture || !m_showTimer)
        return;
    // The outcome arrives as a plain int through the signal and is cast back here.
    switch (static_cast<DecodedPicture::Outcome>(outcome)) {
    case DecodedPicture::Outcome::Loaded:
        // Each loaded picture starts the failure count over.
        m_failuresInARow = 0;
        m_picture->setPixmap(QPixmap::fromImage(image));
        m_shownPath = path;
        qCDebug(lcPictures).noquote() << "showing" << path;
        emit pictureShown(path);
        return;
    case DecodedPicture::Outcome::Missing:
        // A missing file also resets the count and leaves the picture on screen and the timer as
        // they are.
        m_failuresInARow = 0;
        emit pictureMissing(path);
        return;
    case DecodedPicture::Outcome::Failed:
        // Skip it at once, but once every picture in turn has failed, try on
        // at the normal pace instead of spinning.
        if (++m_failuresInARow < m_pictureFiles.size()) {
            // Stopping before starting makes the short countdown begin now.
            m_showTimer->stop();
            m_showTimer->setInterval(kSkipInterval);
            m_showTimer->start();
        }
        emit pictureFailed(path);
        return;
    }
}

void Slideshow::PICClick()
{
    // Nothing opens until a picture has been shown.
    if (m_shownPath.isEmpty())
        return;
    qCDebug(lcPictures).noquote() << "opening" << m_shownPath;
    m_services.OpenURL(m_shownPath);
}

bool Slideshow::eventFilter(QObject* watched, QEvent* event)
{
    // The release must be of the left button and inside the box, so a press dragged off the
    // picture and let go does nothing.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_picture->rect().contains(mouse->pos())) {
            PICClick();
            // Returning true keeps the label itself from also handling the release.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
