/*
 * Writes and reads the status file as key=value lines, one per field, and builds the sidebar's
 * texts from a status. parse takes keys in any order, ignores unknown keys and lines without one,
 * and fails only when no known State is given. read also turns a status whose process is gone into
 * Stopped.
 */
#include "indexer/IndexStatus.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace {

// Only the first 4096 bytes are read; a longer file is cut there.
constexpr qint64 kMaxStatusBytes = 4096;

constexpr std::array<std::pair<IndexStatus::State, const char*>, 7> kStateNames = {{
    {IndexStatus::State::Starting, "starting"},
    {IndexStatus::State::Indexing, "indexing"},
    {IndexStatus::State::Watching, "watching"},
    {IndexStatus::State::Paused, "paused"},
    {IndexStatus::State::OnBattery, "battery"},
    {IndexStatus::State::Error, "error"},
    {IndexStatus::State::Stopped, "stopped"},
}};

const char* nameOf(IndexStatus::State state)
{
    for (const auto& [known, name] : kStateNames)
        if (known == state)
            return name;
    // A value outside the table is written as starting.
    return "starting";
}

bool processAlive(long long pid)
{
    if (pid <= 0)
        return false;
    // EPERM: it exists and belongs to someone else (a reused id); count it alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QByteArray IndexStatus::serialize() const
{
    QByteArray text;
    text += QByteArrayLiteral("State=") + nameOf(state) + '\n';
    text += "Files=" + QByteArray::number(files) + '\n';
    text += "CatalogBytes=" + QByteArray::number(catalogBytes) + '\n';
    text += "Done=" + QByteArray::number(done) + '\n';
    text += "Waiting=" + QByteArray::number(waiting) + '\n';
    // One line: a message never adds keys.
    QString error = lastError;
    // Line breaks in the message become spaces, so parse reads back the whole message as one
    // value.
    error.replace(u'\n', u' ').replace(u'\r', u' ');
    text += "LastError=" + error.toUtf8() + '\n';
    text += "Pid=" + QByteArray::number(pid) + '\n';
    return text;
}

std::optional<IndexStatus> IndexStatus::parse(const QByteArray& bytes)
{
    IndexStatus status;
    bool stateKnown = false;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Skips lines without '=' (index -1) and lines with an empty key (index 0).
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        const auto number = [&value](long long& field) {
            bool ok = false;
            const long long parsed = value.toLongLong(&ok);
            // A value that is negative or not a number leaves the field as it was.
            if (ok && parsed >= 0)
                field = parsed;
        };
        if (key == "State") {
            // An unknown state name leaves stateKnown false, so the whole status is rejected.
            for (const auto& [known, name] : kStateNames)
                if (value == name) {
                    status.state = known;
                    stateKnown = true;
                }
        } else if (key == "Files") {
            number(status.files);
        } else if (key == "CatalogBytes") {
            number(status.catalogBytes);
        } else if (key == "Done") {
            number(status.done);
        } else if (key == "Waiting") {
            number(status.waiting);
        } else if (key == "LastError") {
            status.lastError = QString::fromUtf8(value);
        } else if (key == "Pid") {
            number(status.pid);
        }
    }
    if (!stateKnown)
        return std::nullopt;
    return status;
}

std::optional<IndexStatus> IndexStatus::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto status = parse(file.read(kMaxStatusBytes));
    // A missing Pid leaves pid at 0, which counts as not alive, so such a status reads as Stopped.
    if (status && status->state != State::Stopped && !processAlive(status->pid))
        status->state = State::Stopped;
    return status;
}

QString IndexStatus::activity(const QLocale& locale) const
{
    switch (state) {
    case State::Starting:
        return QStringLiteral("Starting");
    case State::Indexing:
        return QStringLiteral("Indexing: %1 done, %2 waiting")
            .arg(locale.toString(done), locale.toString(waiting));
    case State::Watching:
        return QStringLiteral("Watching for changes");
    case State::Paused:
        return QStringLiteral("Paused");
    case State::OnBattery:
        return QStringLiteral("Paused on battery; saved files are still indexed");
    case State::Error:
        return QStringLiteral("Error: %1").arg(lastError);
    case State::Stopped:
        return QStringLiteral("Not running");
    }
    return {};
}

QString IndexStatus::summary(const QLocale& locale) const
{
    const QString counts =
        QStringLiteral("%1 %2, %3")
            .arg(locale.toString(files),
                 files == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                 locale.formattedDataSize(catalogBytes, 1, QLocale::DataSizeTraditionalFormat));
    return counts + QStringLiteral(" · ") + activity(locale);
}
