#pragma once

#include "organizer/Occurrences.h"
#include "organizer/SchedulerViewState.h"

#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class DateNavigator;
class EventActions;
class EventStore;
class QLabel;
class QStackedWidget;
class CalendarView;
class SubscribedSource;

// The calendar control ("Scheduler"): the views over the organizer's events,
// the date navigator, the time selection and the keyboard; what is done to
// events goes through its EventActions. Every change of the events is
// announced by eventsChanged().
class SchedulerControl : public QWidget
{
    Q_OBJECT
public:
    explicit SchedulerControl(const Clock& clock, QWidget* parent = nullptr);

    // nullptr while the database is not open: the calendar holds no events.
    void setStore(EventStore* store);
    // The subscribed calendars, shown beside the user's events, read-only.
    void setSubscribed(const SubscribedSource* subscribed);
    // Rereads the events of what is shown.
    void reload();

    const SchedulerViewState& viewState() const { return m_state; }
    void setViewState(const SchedulerViewState& state);
    // Brings day into view, keeping the view.
    void GoToDate(const QDate& day);
    void GoToDate(const QDate& day, ViewMode mode);
    void page(int direction);

    // The time selection; it may have been made backwards.
    QDateTime selectionAnchor() const { return m_anchor; }
    QDateTime selectionEnd() const { return m_end; }
    QDateTime selectionStart() const { return std::min(m_anchor, m_end); }
    QDateTime selectionFinish() const { return std::max(m_anchor, m_end); }
    void setSelection(const QDateTime& anchor, const QDateTime& end);

    // What the view shows: its title and the days it lays out, [from, to).
    QString title() const;
    QDateTime shownFrom() const;
    QDateTime shownTo() const;

    // The loaded occurrences overlapping [from, to).
    std::vector<Occurrence> occurrences(const QDateTime& from, const QDateTime& to) const;
    QDateTime now() const;
    CalendarView* activeView() const;

    // What the user does to events: the views and the keys ask it.
    EventActions& actions() const { return *m_actions; }
    EventStore* store() const { return m_store; }
    const SubscribedSource* subscribed() const { return m_subscribed; }
    // The store was changed: the selection goes, the events are read again.
    void eventsStored();

    void selectOccurrence(const Occurrence* occurrence);
    bool isSelected(const Occurrence& occurrence) const;
    void activateDay(const QDate& day);

    // A full layout refresh of the active view.
    void LayoutChanged();

    // The keyboard: the arrows move the selection by a slot or a day (a week
    // up and down in the month and year views), Enter opens the selected
    // event or a new one in the selected time, Delete deletes after asking,
    // T goes to today, Page Up and Page Down move by the view's span, 1 to 6
    // ask for the views of the top bar. False for any other key.
    bool handleKey(QKeyEvent* event);
    // Today, with the slot of the current hour selected.
    void goToToday();
    // The next (or previous) of the events in the selected time becomes the
    // selected one, then none; false when the selected time holds none.
    bool cycleSelected(bool forward);

    std::optional<Occurrence> selectedOccurrence() const { return m_selected; }

signals:
    void eventsChanged();
    void viewChanged();
    // Keys 1 to 6: the view button at that place of the top bar, from 1.
    void viewKeyPressed(int place);

protected:
    // Delete removes the selected event after asking, Enter opens it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveSelection(int key);
    // Selects [start, finish), in view and scrolled into sight, with the
    // first event within it selected.
    void selectTime(const QDateTime& start, const QDateTime& finish);
    std::vector<Occurrence> occurrencesInSelection() const;
    void updateTitle();

    const Clock& m_clock;
    EventStore* m_store = nullptr;
    const SubscribedSource* m_subscribed = nullptr;
    SchedulerViewState m_state;
    QDateTime m_anchor;
    QDateTime m_end;
    std::vector<CalendarEvent> m_rows;
    // The occurrences of the loaded range, expanded once per reload: the views
    // ask for them many times per paint.
    std::vector<Occurrence> m_loaded;
    QDateTime m_loadedFrom;
    QDateTime m_loadedTo;
    std::optional<Occurrence> m_selected;

    QLabel* m_title = nullptr;
    QStackedWidget* m_views = nullptr;
    CalendarView* m_timeView = nullptr;
    CalendarView* m_monthView = nullptr;
    CalendarView* m_yearView = nullptr;
    CalendarView* m_timeGridView = nullptr;
    DateNavigator* m_navigator = nullptr;
    EventActions* m_actions = nullptr;
};
