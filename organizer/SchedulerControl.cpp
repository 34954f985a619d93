/*
 * Hosts the calendar's day, week, month, year and time-grid views in one stack beside a date
 * navigator, under a toolbar of paging buttons and a title. m_state holds the view mode and date,
 * and every change to it goes through LayoutChanged, which picks the page, moves the navigator,
 * retitles and reloads. reload takes rows from the store and the subscribed source over the shown
 * days plus the navigator's months, and expands them into occurrences cached in m_loaded.
 * occurrences serves requests from that cache. Each view is built with a reference to this
 * control, and keys a view leaves unaccepted reach keyPressEvent here.
 */
#include "organizer/SchedulerControl.h"

#include "organizer/CalendarLocale.h"
#include "organizer/DateNavigator.h"
#include "organizer/EventActions.h"
#include "organizer/EventStore.h"
#include "organizer/MonthView.h"
#include "organizer/OrganizerLog.h"
#include "organizer/SubscribedSource.h"
#include "organizer/TimeGridView.h"
#include "organizer/TimeView.h"
#include "organizer/YearView.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

SchedulerControl::SchedulerControl(const Clock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("Scheduler"));
    m_actions = new EventActions(*this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* main = new QVBoxLayout;
    main->setSpacing(2);
    auto* bar = new QHBoxLayout;
    // Each toolbar button uses its tip as its accessible name, since two of them show only an
    // arrow glyph.
    const auto addNavButton = [this, bar](const QString& name, const QString& text,
                                          const QString& tip, auto slot) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, slot);
        bar->addWidget(button);
    };
    addNavButton(QStringLiteral("PreviousPage"), QStringLiteral("\u25c0"), tr("Previous"),
                 [this] { page(-1); });
    addNavButton(QStringLiteral("TodayButton"), tr("Today"), tr("Today (T)"),
                 [this] { goToToday(); });
    addNavButton(QStringLiteral("NextPage"), QStringLiteral("\u25b6"), tr("Next"),
                 [this] { page(1); });
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("ViewTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_title->setFont(titleFont);
    bar->addWidget(m_title, 1);
    main->addLayout(bar);

    m_views = new QStackedWidget(this);
    m_timeView = new TimeView(*this, m_views);
    m_monthView = new MonthView(*this, m_views);
    m_yearView = new YearView(*this, m_views);
    m_timeGridView = new TimeGridView(*this, m_views);
    // LayoutChanged picks the page by widget rather than by index, so the order of addition
    // carries no meaning.
    for (QWidget* view : {m_timeView, m_monthView, m_yearView, m_timeGridView})
        m_views->addWidget(view);
    main->addWidget(m_views, 1);
    layout->addLayout(main, 1);
    // The navigator is created before LayoutChanged runs below, because LayoutChanged and reload
    // both use it.
    m_navigator = new DateNavigator(*this, this);
    layout->addWidget(m_navigator);

    // The day view at creation, on today, the working day in sight.
    const QDateTime start = now();
    m_state.date = start.date();
    // The selection starts as the half hour from the top of the current hour; for example, 14:37
    // gives 14:00 to 14:30.
    const QDateTime slot = EventTime::wallClock(start.date(), QTime(start.time().hour(), 0));
    m_anchor = slot;
    m_end = slot.addSecs(30 * 60);
    static_cast<TimeView*>(m_timeView)->scrollToHour(7);
    static_cast<TimeGridView*>(m_timeGridView)->scrollToHour(7);
    // No store or subscribed source is set yet, so this reload yields no rows; setStore and
    // setSubscribed each reload again.
    LayoutChanged();
}

QDateTime SchedulerControl::now() const
{
    return m_clock.now();
}

void SchedulerControl::setStore(EventStore* store)
{
    m_store = store;
    reload();
}

void SchedulerControl::setSubscribed(const SubscribedSource* subscribed)
{
    m_subscribed = subscribed;
    reload();
}

void SchedulerControl::reload()
{
    // Both lists are cleared before the early return, so an empty set of visible days leaves no
    // old rows behind.
    m_rows.clear();
    m_loaded.clear();
    const QList<QDate> days = m_state.visibleDays();
    if (days.isEmpty())
        return;
    // The navigator's three months are loaded too, for its bold days.
    const QDate navigatorFirst = m_navigator->firstMonth().isValid()
                                     ? m_navigator->firstMonth()
                                     : QDate(days.first().year(), days.first().month(), 1);
    // The range runs from the earlier of the first shown day and the navigator's first month, to
    // the later of the day after the last shown day and three months after the navigator's first
    // month. A week inside the navigator's second month loads exactly those three months, while a
    // week running past them pushes the end out to the day after it.
    m_loadedFrom = QDateTime(std::min(*std::min_element(days.begin(), days.end()), navigatorFirst),
                             QTime(0, 0));
    m_loadedTo = QDateTime(std::max((*std::max_element(days.begin(), days.end())).addDays(1),
                                    navigatorFirst.addMonths(3)),
                           QTime(0, 0));
    m_loaded.clear();
    if (m_store) {
        try {
            // A store failure leaves only the subscribed rows loaded.
            m_rows = m_store->forRange(m_loadedFrom, m_loadedTo);
        } catch (const StoreError& error) {
            qCWarning(lcOrganizer) << "cannot load events:" << error.what();
        }
    }
    if (m_subscribed) {
        const std::vector<CalendarEvent>& subscribed = m_subscribed->subscribedRows();
        m_rows.insert(m_rows.end(), subscribed.begin(), subscribed.end());
    }
    // Every occurrence in the range is expanded once here, so later requests filter this cache
    // instead of expanding the rows again.
    m_loaded = occurrencesBetween(m_rows, m_loadedFrom, m_loadedTo);
    if (auto* view = activeView())
        view->refreshView();
    m_navigator->update();
}

std::vector<Occurrence> SchedulerControl::occurrences(const QDateTime& from,
                                                      const QDateTime& to) const
{
    // Inside the loaded range the cache is filtered by overlap; outside it, the same rows are
    // expanded afresh for the asked range.
    if (from >= m_loadedFrom && to <= m_loadedTo) {
        std::vector<Occurrence> shown;
        for (const Occurrence& occurrence : m_loaded)
            if (overlapsRange(occurrence.start, occurrence.finish, from, to))
                shown.push_back(occurrence);
        return shown;
    }
    return occurrencesBetween(m_rows, from, to);
}

QString SchedulerControl::title() const
{
    return m_title->text();
}

QDateTime SchedulerControl::shownFrom() const
{
    const QList<QDate> days = m_state.visibleDays();
    return days.isEmpty() ? QDateTime()
                          : (*std::min_element(days.begin(), days.end())).startOfDay();
}

QDateTime SchedulerControl::shownTo() const
{
    // Visible days are searched with min_element and max_element rather than taken first and last.
    // The end is exclusive, the start of the day after the last shown day, and both ends are
    // invalid when no day is shown.
    const QList<QDate> days = m_state.visibleDays();
    return days.isEmpty() ? QDateTime()
                          : (*std::max_element(days.begin(), days.end())).addDays(1).startOfDay();
}

CalendarView* SchedulerControl::activeView() const
{
    return m_views ? static_cast<CalendarView*>(m_views->currentWidget()) : nullptr;
}

void SchedulerControl::setViewState(const SchedulerViewState& state)
{
    m_state = state;
    LayoutChanged();
}

void SchedulerControl::GoToDate(const QDate& day)
{
    m_state.goToDate(day);
    LayoutChanged();
}

void SchedulerControl::GoToDate(const QDate& day, ViewMode mode)
{
    m_state.mode = mode;
    m_state.goToDate(day);
    LayoutChanged();
}

void SchedulerControl::page(int direction)
{
    m_state = m_state.paged(direction);
    LayoutChanged();
}

void SchedulerControl::activateDay(const QDate& day)
{
    // The selection is set first, so the day view opened by GoToDate already shows 8:00 to 8:30
    // selected.
    setSelection(QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(8, 30)));
    GoToDate(day, ViewMode::Day);
}

void SchedulerControl::setSelection(const QDateTime& anchor, const QDateTime& end)
{
    m_anchor = anchor;
    m_end = end;
    if (auto* view = activeView())
        view->update();
}

void SchedulerControl::LayoutChanged()
{
    switch (m_state.mode) {
    case ViewMode::Day:
    case ViewMode::WorkWeek:
    case ViewMode::Week:
        // These three modes share one time view; which days it shows follows m_state.
        m_views->setCurrentWidget(m_timeView);
        break;
    case ViewMode::Month:
        m_views->setCurrentWidget(m_monthView);
        break;
    case ViewMode::Year:
        m_views->setCurrentWidget(m_yearView);
        break;
    case ViewMode::TimeGrid:
        m_views->setCurrentWidget(m_timeGridView);
        break;
    }
    // The navigator moves before reload, because reload reads the navigator's first month to size
    // the loaded range.
    m_navigator->follow(m_state.date);
    updateTitle();
    reload();
    emit viewChanged();
}

void SchedulerControl::updateTitle()
{
    const QLocale locale;
    const QList<QDate> days = m_state.visibleDays();
    QString title;
    switch (m_state.mode) {
    case ViewMode::Day:
        title = locale.toString(m_state.date, QStringLiteral("dddd, d MMMM yyyy"));
        break;
    case ViewMode::WorkWeek:
    case ViewMode::Week:
        // The title spans the first and last visible days.
        title = locale.toString(days.first(), QStringLiteral("d MMMM")) +
                QStringLiteral(" \u2013 ") +
                locale.toString(days.last(), QStringLiteral("d MMMM yyyy"));
        break;
    case ViewMode::Month:
        title = locale.toString(m_state.date, QStringLiteral("MMMM yyyy"));
        break;
    case ViewMode::TimeGrid:
        title = locale.toString(days.first(), QStringLiteral("dddd, d MMMM yyyy"));
        // An ellipsis marks that the time grid shows more than the one day named.
        if (days.size() > 1)
            title += QStringLiteral(" \u2026");
        break;
    case ViewMode::Year:
        title = QString::number(m_state.date.year());
        break;
    }
    m_title->setText(title);
}

void SchedulerControl::selectOccurrence(const Occurrence* occurrence)
{
    // A copy is kept, so the selection survives reload replacing m_loaded; isSelected matches by
    // event id and occurrence index rather than by address.
    if (occurrence)
        m_selected = *occurrence;
    else
        m_selected.reset();
    if (auto* view = activeView())
        view->update();
}

bool SchedulerControl::isSelected(const Occurrence& occurrence) const
{
    return m_selected && m_selected->event.id == occurrence.event.id &&
           m_selected->index == occurrence.index;
}

void SchedulerControl::eventsStored()
{
    // The stored occurrence may be changed or gone after a write, so it is dropped before
    // reloading.
    m_selected.reset();
    reload();
    emit eventsChanged();
}

void SchedulerControl::keyPressEvent(QKeyEvent* event)
{
    // A view passed the key on unaccepted: taken here, it goes no further.
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool SchedulerControl::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    // Shift and keypad are ignored here, so Shift with arrows and keypad keys are handled like
    // plain keys; Ctrl, Alt or Meta send the key back up unhandled.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Delete:
        if (m_selected) {
            // The occurrence is copied first, so the action's argument stays valid if the action
            // resets m_selected while it runs.
            const Occurrence chosen = *m_selected;
            m_actions->deleteOccurrence(chosen);
        }
        // The key is consumed even when nothing is selected.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selected) {
            const Occurrence chosen = *m_selected;
            m_actions->openOccurrence(chosen);
        } else {
            m_actions->newEventFromSelection();
        }
        return true;
    case Qt::Key_T:
        goToToday();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The selection goes along by the same span, on the page shown.
        const SchedulerViewState before = m_state;
        page(key == Qt::Key_PageUp ? -1 : 1);
        // The selection shifts by as many days as the date moved. If paging moves the date 7 days,
        // a 10:00 to 10:30 slot moves to the same time a week later.
        const qint64 days = before.date.daysTo(m_state.date);
        const QDateTime start = selectionStart();
        const QDateTime finish = selectionFinish();
        selectTime(EventTime::wallClock(start.date().addDays(days), start.time()),
                   EventTime::wallClock(finish.date().addDays(days), finish.time()));
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveSelection(key);
        return true;
    default:
        // Shift is tested against the full modifiers here, so Shift with a digit is left to
        // others; keys 1 to 6 send 1 to 6.
        if (key >= Qt::Key_1 && key <= Qt::Key_6 && !(event->modifiers() & Qt::ShiftModifier)) {
            emit viewKeyPressed(key - Qt::Key_1 + 1);
            return true;
        }
        return false;
    }
}

void SchedulerControl::goToToday()
{
    // GoToDate runs first, so selectTime finds today already visible.
    const QDate today = now().date();
    GoToDate(today);
    const QDateTime slot = EventTime::wallClock(today, QTime(now().time().hour(), 0));
    selectTime(slot, slot.addSecs(30 * 60));
}

void SchedulerControl::moveSelection(int key)
{
    constexpr int kSlotSecs = 30 * 60;
    const QDateTime start = selectionStart();
    // A span from one midnight to a later midnight counts as whole days, which is what month and
    // year moves select.
    const bool wholeDays = start.time() == QTime(0, 0) && selectionFinish().time() == QTime(0, 0) &&
                           start < selectionFinish();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    // Wall-clock steps: a slot after the skipped DST hour, days of 23 or 25 hours.
    const auto slotFrom = [&](const QDateTime& from, int steps) {
        // Steps are added to the wall-clock fields read as UTC and converted back, so 23:30 plus
        // one step is 00:00 of the next day, whatever that day's real length.
        const QDateTime naive =
            QDateTime(from.date(), from.time(), Qt::UTC).addSecs(qint64(steps) * kSlotSecs);
        return EventTime::wallClock(naive.date(), naive.time());
    };
    switch (m_state.mode) {
    case ViewMode::Month:
    case ViewMode::Year: {
        // Left and Right move one day and Up and Down move a week, always selecting the whole day.
        const QDate day = start.date().addDays((vertical ? 7 : 1) * (back ? -1 : 1));
        selectTime(day.startOfDay(), day.addDays(1).startOfDay());
        return;
    }
    case ViewMode::TimeGrid:
    case ViewMode::Day:
    case ViewMode::WorkWeek:
    case ViewMode::Week: {
        // The time grid lays time out across, the days down.
        const bool bySlot = m_state.mode == ViewMode::TimeGrid ? !vertical : vertical;
        if (!bySlot) {
            QDate day = start.date().addDays(back ? -1 : 1);
            // The work week skips non-working days, trying at most 7 times, so a setup with no
            // working days still stops.
            if (m_state.mode == ViewMode::WorkWeek)
                for (int i = 0; i < 7 && !CalendarLocale::workingDays().contains(
                                             Qt::DayOfWeek(day.dayOfWeek()));
                     ++i)
                    day = day.addDays(back ? -1 : 1);
            if (wholeDays) {
                selectTime(day.startOfDay(), day.addDays(1).startOfDay());
            } else {
                // The slot keeps its time of day on the new day and becomes one slot long, even if
                // the old selection was longer.
                const QDateTime slot = EventTime::wallClock(day, start.time());
                selectTime(slot, slotFrom(slot, 1));
            }
            return;
        }
        // From a whole day, the keys start at the working day's first slot.
        const QDateTime from = wholeDays ? EventTime::wallClock(start.date(), QTime(8, 0))
                                         : slotFrom(start, back ? -1 : 1);
        // The new selection is one slot long from its start. For example, 10:00 to 11:30 becomes
        // 10:30 to 11:00 with Down, and 9:30 to 10:00 with Up.
        selectTime(from, slotFrom(from, 1));
        return;
    }
    }
}

void SchedulerControl::selectTime(const QDateTime& start, const QDateTime& finish)
{
    const QDate day = start.date();
    // Only the start day is checked, and the view moves to it only if it is off screen.
    if (!m_state.visibleDays().contains(day))
        GoToDate(day);
    setSelection(start, finish);
    const std::vector<Occurrence> within = occurrencesInSelection();
    // The first occurrence within the new span becomes selected, or none if the span is empty.
    selectOccurrence(within.empty() ? nullptr : &within.front());
    if (auto* view = activeView())
        view->ensureVisible(start);
}

std::vector<Occurrence> SchedulerControl::occurrencesInSelection() const
{
    return occurrences(selectionStart(), selectionFinish());
}

bool SchedulerControl::cycleSelected(bool forward)
{
    const std::vector<Occurrence> within = occurrencesInSelection();
    if (within.empty())
        return false;
    // The events in turn, then none (for Enter to make a new one), then round again.
    const auto current =
        std::find_if(within.begin(), within.end(),
                     [this](const Occurrence& occurrence) { return isSelected(occurrence); });
    const int count = int(within.size());
    const int at = current == within.end() ? count : int(current - within.begin());
    // Position count stands for none selected. With 3 events, going forward from 2 gives 3 (none)
    // and from 3 gives 0. Going backward adds count, so from 0 it gives 3 (none) and from 3 it
    // gives 2.
    const int next = (at + (forward ? 1 : count)) % (count + 1);
    selectOccurrence(next == count ? nullptr : &within[std::size_t(next)]);
    return true;
}
