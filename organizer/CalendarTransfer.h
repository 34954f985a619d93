#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>

class Clock;
class EventStore;
class QDialog;
class QMimeData;
class QWidget;

// The scheduler window's "Import…" and "Export…": choosing the file, the
// import's report, the export's scope (every event or those shown), and
// .ics files dropped on the window.
class CalendarTransfer : public QObject
{
    Q_OBJECT
public:
    CalendarTransfer(QWidget* window, const Clock& clock);

    void setStore(EventStore* store) { m_store = store; }
    // Runs a dialog; exec() unless a test replaces it.
    void setDialogRunner(std::function<int(QDialog&)> runner) { m_runDialog = std::move(runner); }

    // "Import…": the files the user picks.
    void importChosen();
    // Imports each file and reports what it did.
    void importFiles(const QStringList& paths);
    // "Export…": the scope, then the file. shownText names the range shown.
    void exportChosen(const QDateTime& shownFrom, const QDateTime& shownTo,
                      const QString& shownText);

    // The local calendar files among what is dragged onto the window.
    static QStringList calendarFiles(const QMimeData* data);

signals:
    // Events came in: the calendar and the panel show them.
    void eventsChanged();

private:
    bool databaseOpen();
    void report(const QString& title, const QString& text, const QString& details, bool failed);

    QWidget* m_window;
    const Clock& m_clock;
    EventStore* m_store = nullptr;
    std::function<int(QDialog&)> m_runDialog;
    // Where the next file dialog opens: where the last one was left.
    QString m_folder;
};
