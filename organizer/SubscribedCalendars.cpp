/*
 * Keeps the subscribed calendars in a vector, each with a stable key, its download state and its
 * converted event rows, and drives their periodic downloads from one single-shot timer. start() or
 * subscribe() fills the vector, tick() starts due runs through each calendar's FeedWorkers, and
 * arm() schedules the next look. A run's results come back through RunTarget by key rather than by
 * reference, so results for a calendar removed in the meantime are dropped. show() and fail()
 * update a calendar, and rebuildRows() flattens all rows with colours taken from each calendar's
 * position.
 */
#include "organizer/SubscribedCalendars.h"

#include "core/SettingsStore.h"
#include "feeds/FeedRules.h"
#include "feeds/HttpFetcher.h"
#include "organizer/CalendarLocale.h"
#include "organizer/OrganizerLog.h"
#include "organizer/SubscriptionRun.h"
#include "platform/Clock.h"

#include <QFile>
#include <QLocale>
#include <QTimer>

#include <algorithm>

namespace {

// Colours of their own, apart from the label colours an event can carry.
constexpr int kColors[] = {0x7fcfc4, 0xffbf80, 0xb4a2ee, 0x9fd67f,
                           0xe2c98f, 0xf29cc8, 0x8fb8d9, 0xc9c9a0};
// Each calendar's events take IDs of a range of their own, below zero.
constexpr qint64 kIdsPerCalendar = 10'000'000;
// The longest single wait of the timer, one hour in milliseconds, used as arm()'s upper clamp.
constexpr qint64 kMaxLookMs = 3600 * 1000;

// Title of the failure notice that fail() passes to FeedRules::announceFailure.
QString notUpdatedTitle(const QString& name)
{
    return QStringLiteral("Calendar \u201c%1\u201d not updated").arg(name);
}

} // namespace

// The results of one run, for the calendar of key if it is still subscribed.
class SubscribedCalendars::RunTarget : public SubscriptionView
{
public:
    // Holds only the key, because m_calendars may reallocate or lose the calendar while the run
    // goes on; show() and fail() look the key up again and ignore a calendar no longer there.
    RunTarget(SubscribedCalendars& calendars, int key) : m_calendars(calendars), m_key(key) {}
    // A copy is shown with fresh false, so the status reads "Showing the last copy" and the
    // failure flags stay as they are.
    void ShowCopy(const IcsReading& reading) override { m_calendars.show(m_key, reading, false); }
    void ShowCalendar(const IcsReading& reading) override
    {
        m_calendars.show(m_key, reading, true);
    }
    void ShowOffline() override
    {
        // The status is just "Offline"; the reason goes into the failure notice.
        m_calendars.fail(m_key, QStringLiteral("No connection to the Internet."),
                         QStringLiteral("Offline"));
    }
    void ShowError(const QString& reason) override
    {
        m_calendars.fail(m_key, reason, QStringLiteral("Not updated: %1").arg(reason));
    }

private:
    SubscribedCalendars& m_calendars;
    const int m_key;
};

// The timer is single-shot; arm() starts it again after each tick and each finished run, so one
// pending look replaces the last.
SubscribedCalendars::SubscribedCalendars(Setup setup, bool& netErrorShown,
                                         SidebarServices& services, const Clock& clock,
                                         QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_netErrorShown(netErrorShown),
      m_services(services), m_clock(clock), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("SubscribedCalendars"));
    m_timer->setObjectName(QStringLiteral("SubscriptionTimer"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SubscribedCalendars::tick);
}

SubscribedCalendars::~SubscribedCalendars()
{
    // Stops the runs before members go away, since their lambdas call back into this object.
    shutdown();
}

void SubscribedCalendars::shutdown()
{
    m_timer->stop();
    for (Calendar& calendar : m_calendars)
        calendar.workers->shutdown();
}

int SubscribedCalendars::runningWorkers() const
{
    int running = 0;
    for (const Calendar& calendar : m_calendars)
        running += calendar.workers->running();
    return running;
}

void SubscribedCalendars::start()
{
    // Subscriptions the loader rejects come back in problems and are only logged; the rest are
    // kept.
    QStringList problems;
    const std::vector<CalendarSubscription> subscriptions =
        SubscriptionSettings::load(m_setup.settingsPath, &problems);
    for (const QString& problem : problems)
        qCWarning(lcOrganizer).noquote() << "subscription left out:" << problem;
    const QDateTime now = m_clock.now();
    for (const CalendarSubscription& subscription : subscriptions) {
        Calendar calendar;
        calendar.subscription = subscription;
        calendar.key = m_nextKey++;
        calendar.status = QStringLiteral("Waiting for the first download");
        // Every loaded calendar is due at once, so the first tick after kFirstRunMs (3 s) starts
        // all of them together.
        calendar.nextRun = now;
        calendar.workers = std::make_shared<FeedWorkers>(this);
        m_calendars.push_back(std::move(calendar));
    }
    // With no calendars the timer stays off, but calendarsChanged is still emitted.
    if (!m_calendars.empty()) {
        qCInfo(lcOrganizer) << m_calendars.size() << "subscribed calendars";
        m_timer->start(kFirstRunMs);
    }
    emit calendarsChanged();
}

QString SubscribedCalendars::calendarName(int subscription) const
{
    for (const Calendar& calendar : m_calendars)
        if (calendar.key == subscription)
            return calendar.subscription.name;
    // An unknown key gives an empty name.
    return QString();
}

int SubscribedCalendars::colorAt(std::size_t index)
{
    // Colours cycle by position: with eight colours, index 8 shares index 0's, and removing a
    // calendar shifts the colours of those after it.
    return kColors[index % std::size(kColors)];
}

QString SubscribedCalendars::subscribe(CalendarSubscription subscription)
{
    // Trimmed before the duplicate test, so addresses differing only in surrounding spaces count
    // as the same.
    subscription.url = subscription.url.trimmed();
    subscription.name = subscription.name.trimmed();
    if (const QString error = CalendarSubscription::addressError(subscription.url);
        !error.isEmpty())
        return error;
    for (const Calendar& calendar : m_calendars)
        if (calendar.subscription.url == subscription.url)
            return QStringLiteral("\u201c%1\u201d is subscribed to already, as \u201c%2\u201d.")
                .arg(subscription.url, calendar.subscription.name);
    if (m_calendars.size() >= std::size_t(SubscriptionSettings::kMaxCount))
        return QStringLiteral("No more than %1 calendars can be subscribed to.")
            .arg(SubscriptionSettings::kMaxCount);
    if (subscription.name.isEmpty())
        subscription.name = CalendarSubscription::defaultName(subscription.url);
    // An interval out of range is pulled to its nearest bound rather than refused.
    subscription.refreshMinutes =
        std::clamp(subscription.refreshMinutes, CalendarSubscription::kMinRefreshMinutes,
                   CalendarSubscription::kMaxRefreshMinutes);
    Calendar calendar;
    calendar.subscription = subscription;
    // m_nextKey is not given back when saving fails, so keys are never reused and a late result
    // for a removed calendar cannot land on a new one.
    calendar.key = m_nextKey++;
    calendar.status = QStringLiteral("Downloading");
    calendar.workers = std::make_shared<FeedWorkers>(this);
    // Added before saving because save() writes m_calendars; on a write failure it is taken off
    // again so the list matches the file.
    m_calendars.push_back(std::move(calendar));
    try {
        save();
    } catch (const SettingsWriteError& error) {
        m_calendars.pop_back();
        return error.explanation();
    }
    qCInfo(lcOrganizer).noquote() << "subscribed to" << subscription.url;
    // Unlike start(), the first run starts at once; startRun also sets the next due time.
    startRun(m_calendars.back());
    emit calendarsChanged();
    return QString();
}

QString SubscribedCalendars::remove(std::size_t index)
{
    if (index >= m_calendars.size())
        return QString();
    // Copied before erase so it can go back at the same index if saving fails, and so its workers
    // and copy path stay reachable afterwards.
    const Calendar removed = m_calendars[index];
    m_calendars.erase(m_calendars.begin() + qsizetype(index));
    try {
        save();
    } catch (const SettingsWriteError& error) {
        m_calendars.insert(m_calendars.begin() + qsizetype(index), removed);
        return error.explanation();
    }
    // Its run, if one goes on, is told to stop and hands nothing over.
    removed.workers->shutdown();
    QFile::remove(copyPath(removed.subscription));
    qCInfo(lcOrganizer).noquote() << "unsubscribed from" << removed.subscription.url;
    // Rebuilt because the removed rows leave and later calendars' colours move down one index;
    // arm() then leaves the removed calendar out of the schedule.
    rebuildRows();
    arm();
    emit eventsChanged();
    emit calendarsChanged();
    return QString();
}

void SubscribedCalendars::updateNow(std::size_t index)
{
    // A calendar with a run going on is left alone; a started run also moves nextRun to now plus
    // the interval.
    if (index < m_calendars.size() && !m_calendars[index].running)
        startRun(m_calendars[index]);
}

void SubscribedCalendars::tick()
{
    const QDateTime now = m_clock.now();
    // startRun marks each started calendar running, so arm() below skips it until finished()
    // clears the flag.
    for (Calendar& calendar : m_calendars)
        if (!calendar.running && calendar.nextRun <= now)
            startRun(calendar);
    arm();
}

void SubscribedCalendars::arm()
{
    // Finds the earliest nextRun among idle calendars, then clamps the wait to between 1 s and 1
    // h: an overdue run (negative msecsTo) fires after 1,000 ms, and one 6 hours away is looked at
    // again after 3,600,000 ms.
    std::optional<QDateTime> next;
    for (const Calendar& calendar : m_calendars)
        if (!calendar.running && (!next || calendar.nextRun < *next))
            next = calendar.nextRun;
    if (!next) {
        m_timer->stop();
        return;
    }
    // Looked at again at least hourly: the timer counts running time, and
    // the clock may jump.
    m_timer->start(int(std::clamp<qint64>(m_clock.now().msecsTo(*next), 1000, kMaxLookMs)));
}

SubscribedCalendars::Calendar* SubscribedCalendars::find(int key)
{
    const auto found =
        std::find_if(m_calendars.begin(), m_calendars.end(),
                     [key](const Calendar& calendar) { return calendar.key == key; });
    // The pointer into m_calendars is valid only until the vector changes.
    return found == m_calendars.end() ? nullptr : &*found;
}

QString SubscribedCalendars::copyPath(const CalendarSubscription& subscription) const
{
    return m_setup.copyFolder + subscription.cacheFileName();
}

void SubscribedCalendars::startRun(Calendar& calendar)
{
    // nextRun counts from this run's start, not its end: with 60 minutes, a run started at 10:00
    // is due at 11:00 however long it takes.
    calendar.running = true;
    calendar.nextRun = m_clock.now().addSecs(60 * qint64(calendar.subscription.refreshMinutes));
    SubscriptionRunInputs inputs;
    inputs.url = calendar.subscription.downloadUrl();
    inputs.fallbackUrl = calendar.subscription.fallbackUrl();
    inputs.copyFile = copyPath(calendar.subscription);
    // The stored copy is read first only while the calendar has no rows to show.
    inputs.showCopyFirst = calendar.rows.empty();
    FetchLimits limits;
    // The feeds' time bounds; calendars run larger than feeds.
    limits.maxBytes = IcsReader::kMaxBytes;
    // The lambda captures the key and copies of the inputs, never the Calendar, because it runs on
    // a worker thread while m_calendars may change.
    const int key = calendar.key;
    calendar.workers->start(QStringLiteral("subscription %1").arg(calendar.subscription.name),
                            [this, inputs, limits, key, host = m_setup.probeHost,
                             port = m_setup.probePort](FeedRun& run) {
                                HttpFetcher fetcher(host, port, limits, run.cancelFlag());
                                RunTarget target(*this, key);
                                runSubscription(inputs, fetcher, target, run.handOvers());
                                // After the body, the hand-over marks the calendar idle and
                                // re-arms the timer; for a removed calendar, finished() finds
                                // nothing.
                                run.handOver([&] { finished(key); });
                            });
}

void SubscribedCalendars::show(int key, const IcsReading& reading, bool fresh)
{
    Calendar* calendar = find(key);
    if (!calendar)
        return;
    std::vector<CalendarEvent> rows;
    // IDs count down from base: for key 2, base is -20,000,000, the first series gets -20,000,001
    // and its exceptions the next IDs down; next stays below 10,000,000, so key 1 uses -10,000,001
    // to -19,999,999 and different keys' ranges never meet.
    const qint64 base = -qint64(key) * kIdsPerCalendar;
    qint64 next = 0;
    // A series is skipped as a whole when it and all its exceptions would not fit in the range;
    // later, smaller series may still fit.
    for (const IcsEvent& item : reading.events) {
        // An occurrence whose series the file does not hold has nothing to join.
        if (item.occurrencesOnly || next + 1 + qint64(item.exceptions.size()) >= kIdsPerCalendar)
            continue;
        CalendarEvent series = item.event;
        series.id = base - ++next;
        series.subscription = key;
        // A subscribed calendar's alarms are its publisher's: they do not remind here.
        series.setOption(EventOption::ReminderOn, false);
        rows.push_back(series);
        for (CalendarEvent exception : item.exceptions) {
            exception.id = base - ++next;
            exception.parentId = series.id;
            exception.subscription = key;
            exception.setOption(EventOption::ReminderOn, false);
            rows.push_back(exception);
        }
    }
    // The reading replaces all earlier rows of this calendar, so events gone from the feed
    // disappear.
    calendar->rows = std::move(rows);
    const QString at = QLocale().toString(m_clock.now().date(), QStringLiteral("d MMM ")) +
                       CalendarLocale::timeText(m_clock.now().time());
    calendar->status =
        fresh ? QStringLiteral("Updated %1").arg(at) : QStringLiteral("Showing the last copy");
    // Fresh data ends the silence of the failure notices, as a feed's does.
    if (fresh) {
        m_netErrorShown = false;
        calendar->failureAnnounced = false;
    }
    // All calendars are flattened again so m_rows, which subscribedRows() hands out, follows the
    // change.
    rebuildRows();
    emit eventsChanged();
    emit calendarsChanged();
}

void SubscribedCalendars::fail(int key, const QString& why, const QString& status)
{
    Calendar* calendar = find(key);
    if (!calendar)
        return;
    calendar->status = status;
    // The notice body says whether anything is still shown, judged by the rows the calendar holds.
    const QString shown = calendar->rows.empty() ? QStringLiteral("No copy of it has arrived yet.")
                                                 : QStringLiteral("Its last copy is shown.");
    FeedRules::announceFailure(m_netErrorShown, calendar->failureAnnounced, m_services,
                               notUpdatedTitle(calendar->subscription.name),
                               why + QStringLiteral("\r\n") + shown);
    emit calendarsChanged();
}

void SubscribedCalendars::finished(int key)
{
    if (Calendar* calendar = find(key)) {
        calendar->running = false;
        arm();
    }
}

void SubscribedCalendars::rebuildRows()
{
    // Colours are set from the current index on every rebuild, not kept with the calendar's own
    // rows.
    m_rows.clear();
    for (std::size_t i = 0; i < m_calendars.size(); ++i)
        for (CalendarEvent row : m_calendars[i].rows) {
            row.labelColor = colorAt(i);
            m_rows.push_back(std::move(row));
        }
}

void SubscribedCalendars::save()
{
    std::vector<CalendarSubscription> subscriptions;
    for (const Calendar& calendar : m_calendars)
        subscriptions.push_back(calendar.subscription);
    // Writes the whole list in its current order; a SettingsWriteError reaches the caller.
    SubscriptionSettings::save(m_setup.settingsPath, subscriptions);
}
