#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

// What the indexing service is doing, as it publishes it for the sidebar: a
// few "Key=value" lines in a small file of the runtime folder
// (IndexerPaths::statusFilePath()), replaced whole at each change.
struct IndexStatus
{
    enum class State
    {
        Starting,
        Indexing,  // a full pass runs
        Watching,  // up to date, following changes
        Paused,    // by the user: no passes, no live updates
        OnBattery, // passes wait for mains power; saved files are still indexed
        Error,     // the catalogue cannot be written; retried after a pause
        Stopped,   // the service has ended
    };

    State state = State::Starting;
    long long files = 0;        // in the catalogue
    long long catalogBytes = 0; // the catalogue's files on disk
    long long done = 0;         // files the running pass has looked at
    long long waiting = 0;      // files still to look at, as far as known
    QString lastError;          // the latest failure, empty when there was none
    long long pid = 0;          // of the service that wrote it

    QByteArray serialize() const;
    // Unknown keys and bad numbers are ignored; nothing without a known State.
    static std::optional<IndexStatus> parse(const QByteArray& bytes);
    // The status file; nothing when it is missing or unreadable. A file left
    // by a service that ended without saying so (a crash, a kill) reads as Stopped.
    static std::optional<IndexStatus> read(const QString& path);

    // For people, one line: "1,234 files, 12.5 MB · Indexing: 100 done, 50 waiting".
    QString summary(const QLocale& locale = QLocale()) const;
    // What the service does now, without the counts of the catalogue.
    QString activity(const QLocale& locale = QLocale()) const;

    bool operator==(const IndexStatus&) const = default;
};
