/*
 * Builds the "Reminder" window: a top bar of view buttons whose actions share one handler, the
 * SchedulerControl, and a bottom bar with close, import, export, subscriptions and refresh. It
 * owns the optional EventStore. rebindStorage hands the store to the calendar, the transfer and
 * the reminder monitor, while openDatabase takes it back from all three before replacing it.
 * Changes made in the calendar or by an import go through the UpdateVCL action, which re-arms the
 * sidebar panel's refresh and checks reminders. Subscription changes reload the calendar and
 * re-arm the panel directly. Keys, dropped files and the panel's showAt all end up in the
 * SchedulerControl.
 */
#include "organizer/ShedulerForm.h"

#include "core/LFGlobals.h"
#include "organizer/CalendarTransfer.h"
#include "organizer/CalendarView.h"
#include "organizer/OrgPanelController.h"
#include "organizer/OrganizerLog.h"
#include "organizer/ReminderMonitor.h"
#include "organizer/SchedulerControl.h"
#include "organizer/SubscriptionsDialog.h"
#include "organizer/UpcomingOccurrences.h"
#include "platform/Clock.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One top-bar view: its caption, the action's object name, the tag handed to applyViewAction, and
// the button's left edge and width in pixels.
struct ViewButton
{
    const char* caption;
    const char* action;
    int tag;
    int left;
    int width;
};

// Left to right as the top bar shows them.
constexpr ViewButton kViewButtons[] = {
    {"TimeGrid View", "acTimeGridView", 4, 6, 99},
    {"Day View", "acDayView", 0, 111, 75},
    {"Week View", "acWeekView", 2, 192, 87},
    {"Work Week View", "acWorkWeekView", 1, 285, 118},
    {"Month View", "acMonthView", 3, 409, 88},
    {"Year View", "acYearView", 5, 503, 75},
};

// The delay passed to the panel's rearm after each change.
constexpr int kUpdateIntervalMs = 50;

} // namespace

// m_ownClock is declared before m_clock, so it already exists when m_clock binds to it. A system
// clock is created only when none is given.
ShedulerForm::ShedulerForm(const LFGlobals& globals, SidebarServices& services, QWidget* orgPanel,
                           const Clock* clock, QWidget* parent)
    : QWidget(parent, Qt::Window), m_globals(globals), m_services(services),
      m_ownClock(clock ? nullptr : std::make_unique<Clock>()), m_clock(clock ? *clock : *m_ownClock)
{
    setObjectName(QStringLiteral("ShedulerForm"));
    setWindowTitle(QStringLiteral("Reminder"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    // The layout is set before the bars are built, because both append to layout(). The order of
    // these calls gives top bar, calendar, bottom bar from top to bottom.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTopBar();
    m_scheduler = new SchedulerControl(m_clock, this);
    layout->addWidget(m_scheduler, 1);
    buildBottomBar();

    m_updateVCL = new QAction(QStringLiteral("UpdateVCL"), this);
    m_updateVCL->setObjectName(QStringLiteral("UpdateVCL"));
    connect(m_updateVCL, &QAction::triggered, this, &ShedulerForm::UpdateVCLExecute);
    connect(m_scheduler, &SchedulerControl::eventsChanged, this,
            &ShedulerForm::DBStorageEventInserted);
    // Keys 1 to 6: the view buttons from left to right.
    connect(m_scheduler, &SchedulerControl::viewKeyPressed, this, [this](int place) {
        // place counts from 1 and follows the top bar's order, so key 1 triggers the time-grid
        // view. Numbers beyond the action count are ignored.
        if (place >= 1 && place <= m_viewActions.size())
            m_viewActions[place - 1]->trigger();
    });

    m_transfer = new CalendarTransfer(this, m_clock);
    // An import has written the store, so the calendar rereads it before the sidebar and reminders
    // are told.
    connect(m_transfer, &CalendarTransfer::eventsChanged, this, [this] {
        m_scheduler->reload();
        DBStorageEventInserted();
    });
    setAcceptDrops(true);

    // A reminder asks for the window at an event's start time; showAt opens it there.
    m_reminders = new ReminderMonitor(m_clock, this, &m_services);
    connect(m_reminders, &ReminderMonitor::openRequested, this,
            [this](const QDateTime& start) { showAt(start); });

    resize(722, 476);
    // The window is centred on the primary screen and left where it is when there is none.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Enter on a button reached by Tab presses it; elsewhere it goes to the calendar.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(true);

    // Without a sidebar panel there is no controller, and FormCreate does nothing.
    if (orgPanel)
        m_panel = new OrgPanelController(orgPanel, *this, m_globals, m_services, m_clock);
    FormCreate();
}

ShedulerForm::~ShedulerForm()
{
    // The panel calls back into this window; it must not outlive it.
    delete m_panel;
    // Nothing is handed over to a window that goes.
    if (m_subscriptions)
        m_subscriptions->shutdown();
}

void ShedulerForm::buildTopBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("TopBar"));
    bar->setFixedHeight(33);
    // A parent object for the view actions, owned by the window.
    auto* actions = new QObject(this);
    actions->setObjectName(QStringLiteral("SchedulerActions"));
    int place = 0;
    // place numbers the tooltips from 1 in the same order as the keys that trigger the views.
    for (const ViewButton& view : kViewButtons) {
        auto* action = new QAction(QString::fromLatin1(view.caption), actions);
        action->setObjectName(QString::fromLatin1(view.action));
        action->setData(view.tag);
        // The handler receives the action itself and reads the view's tag from its data.
        connect(action, &QAction::triggered, this, [this, action] { acViewTypeExecute(action); });
        m_viewActions.append(action);
        auto* button = new QPushButton(action->text(), bar);
        // The action name without its first two characters plus "Button", e.g. "acDayView" becomes
        // "DayViewButton".
        button->setObjectName(QString::fromLatin1(view.action).mid(2) + QStringLiteral("Button"));
        button->setGeometry(view.left, 5, view.width, 23);
        // The key that picks it, as the calendar takes it.
        button->setToolTip(tr("%1 (key %2)").arg(action->text()).arg(++place));
        // A click leaves the keyboard with the calendar.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

void ShedulerForm::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 5, 6, 5);
    auto* close = new QPushButton(QStringLiteral("Close"), bar);
    close->setFocusPolicy(Qt::TabFocus);
    close->setObjectName(QStringLiteral("CloseForm"));
    close->setFixedSize(70, 28);
    connect(close, &QPushButton::clicked, this, &ShedulerForm::CloseFormClick);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), bar);
    refresh->setObjectName(QStringLiteral("TotalRefresh"));
    refresh->setFixedSize(71, 28);
    refresh->setFocusPolicy(Qt::TabFocus);
    connect(refresh, &QPushButton::clicked, this, &ShedulerForm::TotalRefreshClick);
    row->addWidget(close);
    // A generic lambda, so each slot lambda keeps its own type when connected.
    const auto addButton = [&](const char* name, const QString& text, auto slot) {
        auto* button = new QPushButton(text, bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedHeight(28);
        button->setMinimumWidth(80);
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
    };
    addButton("ImportCalendar", tr("Import\u2026"), [this] { m_transfer->importChosen(); });
    addButton("ExportCalendar", tr("Export\u2026"), [this] {
        // Exports exactly the range and title the active view shows.
        m_transfer->exportChosen(m_scheduler->shownFrom(), m_scheduler->shownTo(),
                                 m_scheduler->title());
    });
    addButton("SubscriptionsButton", tr("Subscriptions\u2026"),
              [this] { showSubscriptions([](QDialog& dialog) { return dialog.exec(); }); });
    // The stretch keeps Refresh at the right edge, apart from the other buttons.
    row->addStretch();
    row->addWidget(refresh);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

void ShedulerForm::keyPressEvent(QKeyEvent* event)
{
    // Keys the calendar did not get (a button had the focus) still move it.
    if (m_scheduler->handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void ShedulerForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying calendar files are accepted, so other drops are refused.
    if (!CalendarTransfer::calendarFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ShedulerForm::dropEvent(QDropEvent* event)
{
    const QStringList files = CalendarTransfer::calendarFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the report is a dialog of its own.
    QTimer::singleShot(0, m_transfer,
                       [transfer = m_transfer, files] { transfer->importFiles(files); });
}

void ShedulerForm::FormCreate()
{
    if (m_panel)
        m_panel->enableLoad();
}

OrgPanelController* ShedulerForm::panel() const
{
    return m_panel;
}

QDate ShedulerForm::currentDate() const
{
    return m_scheduler->viewState().date;
}

QString ShedulerForm::databasePath() const
{
    return m_globals.UserDataFolder + QStringLiteral("Organaizer.db");
}

void ShedulerForm::openDatabase()
{
    // All three users lose the store pointer before the store is destroyed. If openFile throws,
    // m_store stays empty and they keep nullptr until rebindStorage.
    m_scheduler->setStore(nullptr);
    m_transfer->setStore(nullptr);
    m_reminders->setStore(nullptr);
    m_store.reset();
    m_store.emplace(EventStore::openFile(databasePath()));
    qCInfo(lcOrganizer).noquote() << "opened" << databasePath();
}

const UpcomingSource* ShedulerForm::upcomingSource() const
{
    // The store itself serves as the UpcomingSource.
    return m_store ? &*m_store : nullptr;
}

std::vector<UpcomingRow> ShedulerForm::upcomingOccurrences(const QDateTime& near) const
{
    std::vector<UpcomingRow> rows;
    // The user's rows are counted with SeriesOnly, the subscribed ones with Everything.
    if (m_store)
        rows = UpcomingOccurrences::rowsFrom(m_store->seriesRows(), near,
                                             UpcomingOccurrences::Count::SeriesOnly);
    if (m_subscriptions) {
        const std::vector<UpcomingRow> subscribed = UpcomingOccurrences::rowsFrom(
            m_subscriptions->subscribedRows(), near, UpcomingOccurrences::Count::Everything);
        rows.insert(rows.end(), subscribed.begin(), subscribed.end());
        // Sorting by finish happens only when subscribed rows are merged in. Being stable, it
        // keeps own rows ahead of subscribed ones with the same finish.
        std::stable_sort(rows.begin(), rows.end(), [](const UpcomingRow& a, const UpcomingRow& b) {
            return a.finish < b.finish;
        });
    }
    return rows;
}

void ShedulerForm::startSubscriptions(const SubscribedCalendars::Setup& setup, bool& netErrorShown)
{
    // Only the first call starts anything; later setups are ignored.
    if (m_subscriptions)
        return;
    m_subscriptions = new SubscribedCalendars(setup, netErrorShown, m_services, m_clock, this);
    m_scheduler->setSubscribed(m_subscriptions);
    connect(m_subscriptions, &SubscribedCalendars::eventsChanged, this, [this] {
        m_scheduler->reload();
        // m_panel is a QPointer and is null once the sidebar has gone.
        if (m_panel)
            m_panel->rearm(kUpdateIntervalMs);
    });
    m_subscriptions->start();
}

void ShedulerForm::showSubscriptions(const std::function<int(QDialog&)>& runner)
{
    // Before startSubscriptions there is nothing to show.
    if (!m_subscriptions)
        return;
    SubscriptionsDialog dialog(*m_subscriptions, runner, this);
    // The dialog lives on the stack until runner returns. It also gets runner, for any dialogs it
    // opens itself.
    runner(dialog);
}

void ShedulerForm::rebindStorage(bool reminderEnable)
{
    if (m_store) {
        // Rows another program wrote are read in the store's form; when the
        // file is busy they are adopted at a later refresh.
        try {
            // Only a StoreError is caught here; the store is bound either way.
            m_store->adoptForeignRows();
        } catch (const StoreError& error) {
            qCWarning(lcOrganizer)
                << "cannot adopt rows written by another program:" << error.what();
        }
    }
    // store() is null when no database is open, and the calendar then holds no events.
    m_scheduler->setStore(store());
    m_transfer->setStore(store());
    m_reminders->setStore(store());
    m_reminders->setUseReminderWindow(reminderEnable);
}

void ShedulerForm::showAt(const QDateTime& date)
{
    m_scheduler->GoToDate(date.date());
    // The start is rounded down to its half hour, seconds dropped: 14:47 selects 14:30 to 15:00.
    const QDateTime slot = EventTime::wallClock(
        date.date(), QTime(date.time().hour(), date.time().minute() / 30 * 30));
    m_scheduler->setSelection(slot, slot.addSecs(30 * 60));
    // Modal without a nested event loop: nothing waits for it to close.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // Ready for the keyboard.
    if (auto* view = m_scheduler->activeView())
        view->setFocus();
}

void ShedulerForm::acViewTypeExecute(QAction* sender)
{
    // The tag stored in the action's data picks the view.
    m_scheduler->setViewState(applyViewAction(sender->data().toInt(), m_scheduler->viewState(),
                                              m_scheduler->selectionAnchor(),
                                              m_scheduler->selectionEnd()));
}

void ShedulerForm::CloseFormClick()
{
    close();
}

void ShedulerForm::TotalRefreshClick()
{
    // Forces a new geometry and repaint before the active view redraws its contents.
    m_scheduler->updateGeometry();
    m_scheduler->update();
    if (auto* view = m_scheduler->activeView())
        view->refreshView();
}

void ShedulerForm::DBStorageEventInserted()
{
    // Goes through the action so every change reaches UpdateVCLExecute.
    m_updateVCL->trigger();
}

void ShedulerForm::UpdateVCLExecute()
{
    if (m_panel)
        m_panel->rearm(kUpdateIntervalMs);
    // Reminders are checked again after every change of the events.
    m_reminders->check();
}
