/*
 * Keeps a marker file of fixed 8192-byte slots, one per reader, recording the path each reader is
 * in the middle of, so that after the process dies the next run can tell which files were being
 * read. begin writes a path and a line break into its slot, and end overwrites the slot's first
 * byte with a line break. takeLeftover reads and empties the marker at start-up and compares the
 * paths found with a companion ".suspect" file, separating files seen at two ends from files seen
 * at one. m_startedMs mirrors the slots in memory for the watchdog thread, which ends the process
 * when a read runs past its limit.
 */
#include "indexer/ExtractionGuard.h"

#include "core/AtomicFile.h"
#include "indexer/IndexerLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each slot holds a path and a line break. A longer path cannot be opened
// (the system's own limit is 4096 bytes), so no reader ever names one.
constexpr size_t kSlotBytes = 8192;

// The monotonic clock, so wall-clock changes cannot trip the watchdog.
long long steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString shown(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Sorted, unique and non-empty, as set_intersection below requires.
std::vector<std::string> lines(const QByteArray& text)
{
    std::vector<std::string> found;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            found.push_back(line.toStdString());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace

ExtractionGuard::ExtractionGuard(const QString& markerPath) : m_markerPath(markerPath)
{
    QDir().mkpath(QFileInfo(markerPath).absolutePath());
    // No O_TRUNC: the previous run's slots must survive until takeLeftover reads them.
    m_fd = ::open(QFile::encodeName(markerPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        qCWarning(lcIndexer).noquote()
            << "cannot open" << markerPath << "- a file that crashes the reader may do so again";
}

ExtractionGuard::~ExtractionGuard()
{
    // The watchdog sees m_stop after its 250 ms sleep at most, so destruction may wait about that
    // long.
    m_stop = true;
    if (m_watchdog.joinable())
        m_watchdog.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

ExtractionGuard::Leftover ExtractionGuard::takeLeftover()
{
    Leftover leftover;
    if (m_fd < 0)
        return leftover;
    std::string contents;
    char buffer[65536];
    ssize_t got = 0;
    off_t offset = 0;
    // Reads the whole marker from offset 0; with 256 slots it is at most 2 MiB.
    while ((got = ::pread(m_fd, buffer, sizeof buffer, offset)) > 0) {
        contents.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    // If the marker cannot be emptied, nothing is reported.
    if (::ftruncate(m_fd, 0) != 0)
        return leftover;
    // A slot's path ends with a line break; one without it was cut by the crash.
    std::vector<std::string> ended;
    // A slot counts only if its first line is non-empty and free of NUL bytes. A cleared slot
    // starts with a line break, and ranges never written read as zeros.
    for (size_t slot = 0; slot < contents.size(); slot += kSlotBytes) {
        const std::string_view text = std::string_view(contents).substr(slot, kSlotBytes);
        const size_t lineEnd = text.find('\n');
        if (lineEnd != std::string_view::npos && lineEnd > 0 &&
            text.substr(0, lineEnd).find('\0') == std::string_view::npos)
            ended.emplace_back(text.substr(0, lineEnd));
    }
    std::sort(ended.begin(), ended.end());
    ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
    if (ended.empty())
        return leftover;
    // One end while reading a file may have come from outside (a kill, a
    // logout, memory running out); only a second end on the same file blames it.
    const QString suspectPath = m_markerPath + QStringLiteral(".suspect");
    QFile suspect(suspectPath);
    const std::vector<std::string> previous =
        lines(suspect.open(QIODevice::ReadOnly) ? suspect.readAll() : QByteArray());
    suspect.close();
    // If the .suspect file holds a and b and this end found b and c, then b is blamed and c stays
    // a suspect.
    std::set_intersection(ended.begin(), ended.end(), previous.begin(), previous.end(),
                          std::back_inserter(leftover.blamed));
    if (!leftover.blamed.empty()) {
        QFile::remove(suspectPath);
        std::set_difference(ended.begin(), ended.end(), leftover.blamed.begin(),
                            leftover.blamed.end(), std::back_inserter(leftover.suspects));
        return leftover;
    }
    // No file was seen at two ends: this end's paths are recorded for the next start to compare
    // against.
    QByteArray record;
    for (const std::string& path : ended)
        record += QByteArray::fromStdString(path) + '\n';
    QString error;
    if (!AtomicFile::write(suspectPath, record, &error)) {
        leftover.blamed = ended; // without a record, the safe choice is to blame them now
        return leftover;
    }
    for (const std::string& path : ended)
        qCInfo(lcIndexer).noquote()
            << "the last run ended while reading" << shown(path) << "- reading it once more"
            << (ended.size() > 1 ? "on its own" : "");
    leftover.suspects = std::move(ended);
    return leftover;
}

void ExtractionGuard::begin(int slot, const std::string& path)
{
    if (slot < 0 || slot >= kMaxSlots)
        return;
    // Recorded even when the marker cannot be written, so the watchdog still covers the read.
    m_startedMs[static_cast<size_t>(slot)] = steadyMs();
    // The path plus its line break must fit the slot, so at most 8191 bytes.
    if (m_fd < 0 || path.size() >= kSlotBytes)
        return;
    const std::string line = path + "\n";
    // Slot n starts at n × 8192, so slot 3 starts at byte 24576.
    if (::pwrite(m_fd, line.data(), line.size(), static_cast<off_t>(slot * kSlotBytes)) !=
        static_cast<ssize_t>(line.size()))
        return;
}

void ExtractionGuard::end(int slot)
{
    if (slot < 0 || slot >= kMaxSlots)
        return;
    // Zero tells the watchdog that the slot is idle.
    m_startedMs[static_cast<size_t>(slot)] = 0;
    // An empty line: the slot names nothing.
    if (m_fd >= 0 && ::pwrite(m_fd, "\n", 1, static_cast<off_t>(slot * kSlotBytes)) != 1)
        return;
}

void ExtractionGuard::startWatchdog(std::chrono::milliseconds limit)
{
    // A second call keeps the first watchdog and its limit.
    if (m_watchdog.joinable())
        return;
    m_watchdog = std::thread([this, limit] { watch(limit); });
}

void ExtractionGuard::watch(std::chrono::milliseconds limit)
{
    while (!m_stop) {
        // A hang is noticed between limit and limit plus 250 ms after the read began.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const long long now = steadyMs();
        for (const auto& startedMs : m_startedMs) {
            const long long started = startedMs;
            if (started != 0 && now - started > limit.count()) {
                // The marker still names the file; the next start reads it alone.
                qCCritical(lcIndexer) << "reading a file hung for" << limit.count()
                                      << "ms; ending so the service restarts without it";
                ::_exit(70);
            }
        }
    }
}
