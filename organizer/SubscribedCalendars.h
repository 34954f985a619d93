#pragma once

#include "feeds/FeedWorkers.h"
#include "organizer/CalendarSubscription.h"
#include "organizer/IcsReader.h"
#include "organizer/SubscribedSource.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <vector>

class Clock;
class QTimer;
class SidebarServices;

// The subscribed calendars: the settings section "Subscriptions", a download
// run per calendar off the user-interface thread every refresh interval
// (the feeds' bounds, connectivity probe and notice rule), the last good copy
// beside the program shown at start and while offline, and the events held
// for the views. User-interface thread; runs hand over with a blocking
// queued call.
class SubscribedCalendars : public QObject, public SubscribedSource
{
    Q_OBJECT
public:
    struct Setup
    {
        QString settingsPath;
        // Where the last good copies are kept, ending with a separator.
        QString copyFolder;
        QString probeHost;
        int probePort = 80;
    };
    struct Calendar
    {
        CalendarSubscription subscription;
        // Its events' subscription number: stable while it is subscribed.
        int key = 0;
        std::vector<CalendarEvent> rows;
        // "Updated 10:32", "Offline: ...", "Not updated: ...".
        QString status;
        bool running = false;
        QDateTime nextRun;
        // A failure of its own was announced; silent until it downloads again.
        bool failureAnnounced = false;
        // Its runs, with a hand-over gate of their own.
        std::shared_ptr<FeedWorkers> workers;
    };

    // A run starts this long after start(), and a new subscription's at once.
    static constexpr int kFirstRunMs = 3000;

    // netErrorShown is the feeds' shared flag: one failure notice until some
    // download shows fresh data.
    SubscribedCalendars(Setup setup, bool& netErrorShown, SidebarServices& services,
                        const Clock& clock, QObject* parent = nullptr);
    ~SubscribedCalendars() override;

    // Reads the settings section (a hand-edited one too) and arms the first runs.
    void start();
    // Stops the timer and releases or waits for the runs (program exit).
    void shutdown();

    const std::vector<Calendar>& calendars() const { return m_calendars; }
    const std::vector<CalendarEvent>& subscribedRows() const override { return m_rows; }
    QString calendarName(int subscription) const override;
    // The colour of the calendar at index.
    static int colorAt(std::size_t index);

    // Adds a calendar, kept in the settings file at once, and downloads it
    // now. An error text when it cannot be added; empty on success.
    QString subscribe(CalendarSubscription subscription);
    // Removes the calendar at index with its copy; an error text or empty.
    QString remove(std::size_t index);
    void updateNow(std::size_t index);
    // Starts the runs that are due and arms the next look.
    void tick();
    int runningWorkers() const;

signals:
    // The subscribed events changed: the views and the panel read them again.
    void eventsChanged();
    // A calendar was added or removed, or its status changed.
    void calendarsChanged();

private:
    class RunTarget;
    Calendar* find(int key);
    void startRun(Calendar& calendar);
    void show(int key, const IcsReading& reading, bool fresh);
    // Announces why the calendar was not updated, by the feeds' notice rule.
    void fail(int key, const QString& why, const QString& status);
    void finished(int key);
    void rebuildRows();
    void save();
    void arm();
    QString copyPath(const CalendarSubscription& subscription) const;

    const Setup m_setup;
    bool& m_netErrorShown;
    SidebarServices& m_services;
    const Clock& m_clock;
    std::vector<Calendar> m_calendars;
    std::vector<CalendarEvent> m_rows;
    int m_nextKey = 1;
    QTimer* m_timer = nullptr;
};
