/*
 * Drives the organizer panel's three labels. A load timer opens the host's database once; after
 * that, a refresh timer and a single-shot finish timer rebuild the label texts through
 * UpcomingEvents::refresh, from the host's one-off events merged with its series and subscribed
 * occurrences. Each refresh stores the finish times it shows, and a click on a label opens the
 * host's window at that label's finish. Refreshes do nothing until the host has an upcoming
 * source, so enableLoad must run first. Failures to open or refresh are logged and shown to the
 * user instead of propagating.
 */
#include "organizer/OrgPanelController.h"

#include "core/LFGlobals.h"
#include "core/SettingsChange.h"
#include "core/SidebarServices.h"
#include "organizer/EventStore.h"
#include "organizer/OrgPanelHost.h"
#include "organizer/OrganizerLog.h"
#include "organizer/UpcomingEvents.h"
#include "organizer/UpcomingOccurrences.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// The value all finishes hold before the first refresh; it lies before kFirstRealFinish, so openAt
// treats it as unset.
const QDateTime kZeroDateTime(QDate(1899, 12, 30), QTime(0, 0));
// Finishes before this were never filled from a row.
const QDateTime kFirstRealFinish(QDate(1990, 1, 1), QTime(0, 0));
constexpr int kLoadIntervalMs = 1000;
constexpr int kFirstRefreshMs = 250;
constexpr int kAfterSaveMs = 100;
// Upper bound on the finish timer: one hour.
constexpr qint64 kFinishCheckMaxMs = 3600 * 1000;

} // namespace

OrgPanelController::OrgPanelController(QWidget* orgPanel, OrgPanelHost& host,
                                       const LFGlobals& globals, SidebarServices& services,
                                       const Clock& clock)
    : QObject(orgPanel), m_host(host), m_globals(globals), m_services(services), m_clock(clock)
{
    setObjectName(QStringLiteral("OrgPanelController"));
    m_finishes.fill(kZeroDateTime);

    m_loadTimer = new QTimer(this);
    m_loadTimer->setObjectName(QStringLiteral("LoadORGTimer"));
    m_loadTimer->setInterval(kLoadIntervalMs);
    connect(m_loadTimer, &QTimer::timeout, this, &OrgPanelController::LoadORGTimerTimer);
    m_orgTimer = new QTimer(this);
    m_orgTimer->setObjectName(QStringLiteral("OrgTimer"));
    // Only the first refresh waits 250 ms; rearm sets other intervals.
    m_orgTimer->setInterval(kFirstRefreshMs);
    connect(m_orgTimer, &QTimer::timeout, this, &OrgPanelController::OrgTimerTimer);
    m_finishTimer = new QTimer(this);
    m_finishTimer->setObjectName(QStringLiteral("OrgFinishTimer"));
    // Several refresh paths end in OrgTimerTimer, which also stops the refresh timer.
    m_finishTimer->setSingleShot(true);
    connect(m_finishTimer, &QTimer::timeout, this, &OrgPanelController::OrgTimerTimer);

    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    // Both lines of an entry must show: where the stand-in font's lines are
    // taller than the design's 13 px, a label grows into the gap below it.
    const QRect twoLines = QFontMetrics(font).boundingRect(
        QRect(0, 0, 164, 200), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("Ag\nAg"));
    // Example: if two lines measure 28 px the labels are 29 px high; the clamp keeps them between
    // 26 and 30, inside the 31 px pitch between label tops (23, 54, 85).
    const int labelHeight = std::clamp(twoLines.height() + 1, 26, 30);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("ORGLab%1").arg(i + 1);
        auto* label = new QLabel(orgPanel);
        label->setObjectName(name);
        label->setGeometry(29, 23 + 31 * i, 164, labelHeight);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        label->setCursor(Qt::PointingHandCursor);
        // In the style sheet too: a widget's own sheet replaces a font set on it.
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: black; font: 8pt \"Tahoma\";"));
        label->clear();
        // Clicks reach openAt through eventFilter.
        label->installEventFilter(this);
        // The panel may be on show already.
        label->show();
        m_labels[static_cast<std::size_t>(i)] = label;
    }
}

void OrgPanelController::enableLoad()
{
    // The timer repeats every second, but its handler stops it first, so each enableLoad opens the
    // database once.
    m_loadTimer->start();
}

void OrgPanelController::rearm(int intervalMs)
{
    // Stopping and starting restarts the countdown, so calls within the interval end in a single
    // refresh.
    m_orgTimer->stop();
    m_orgTimer->setInterval(intervalMs);
    m_orgTimer->start();
}

void OrgPanelController::applySettingsChange(const SettingsChange& change)
{
    if (change.concerns(SettingsChange::Organizer))
        rearm(kAfterSaveMs);
}

void OrgPanelController::LoadORGTimerTimer()
{
    m_loadTimer->stop();
    try {
        // Pending events are handled before the open blocks the thread.
        QCoreApplication::processEvents();
        m_host.openDatabase();
    } catch (const std::exception& error) {
        qCWarning(lcOrganizer).noquote() << "cannot open the organizer database:" << error.what();
        m_services.ShowBaloon(QStringLiteral("Error!"),
                              QStringLiteral("Error loading organaizer\r\n"
                                             "Try to restart Lanternfly Desktop"),
                              SidebarServices::Error, 15);
    }
    // Refreshing starts only if the host now has a source; otherwise the labels stay empty and the
    // refresh timer idle.
    if (m_host.upcomingSource())
        m_orgTimer->start();
}

void OrgPanelController::OrgTimerTimer()
{
    // The refresh timer repeats, so stopping it here makes each start give one refresh.
    m_orgTimer->stop();
    const UpcomingSource* source = m_host.upcomingSource();
    // Before the open, or after a failed one that was already announced.
    if (!source)
        return;
    try {
        m_host.rebindStorage(m_globals.ReminderEnable);
        // One moment serves both the merge and the refresh, so both work from the same now.
        const QDateTime now = EventTime::toSeconds(m_clock.now());
        const MergedUpcoming upcoming(*source, m_host.upcomingOccurrences(now));
        const auto labels = UpcomingEvents::refresh(now, m_globals.PrevPeriod, upcoming);
        // Without new labels, the old texts, finishes and finish timer stay as they are.
        if (!labels)
            return;
        for (std::size_t i = 0; i < 3; ++i) {
            m_labels[i]->setText(labels->texts[i]);
            m_finishes[i] = labels->finishes[i];
        }
        armFinishRefresh(now, labels->finishes[0]);
    } catch (const std::exception& error) {
        qCWarning(lcOrganizer).noquote() << "refresh failed:" << error.what();
        // A non-modal box that deletes itself on close, so the timer callback returns at once.
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Lanternfly Desktop"),
                                    QString::fromUtf8(error.what()), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
}

void OrgPanelController::armFinishRefresh(const QDateTime& now, const QDateTime& firstFinish)
{
    // A second after it finished, the first event is gone from the panel.
    // Looked at again at least hourly: the timer counts running time, and
    // the clock may jump (suspend, a changed time).
    const qint64 untilGone = now.msecsTo(firstFinish) + 1000;
    // Example: a first event ending in 10 minutes gives 601000 ms. A past finish, or an invalid
    // one (msecsTo gives 0), gives 1000 ms; one days away gives 3600000 ms, so the panel is
    // refreshed hourly.
    m_finishTimer->start(int(std::clamp<qint64>(untilGone, 1000, kFinishCheckMaxMs)));
}

void OrgPanelController::openAt(int index)
{
    const QDateTime finish = m_finishes.at(static_cast<std::size_t>(index));
    // An unset or invalid finish opens the window at the current time.
    m_host.showAt(finish.isValid() && finish >= kFirstRealFinish ? finish : m_clock.now());
}

bool OrgPanelController::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts; consuming it keeps the label from handling it too.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (watched == m_labels[i]) {
                openAt(static_cast<int>(i));
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
