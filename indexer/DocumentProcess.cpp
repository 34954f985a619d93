/*
 * Runs document extraction in a separate worker process that it talks to over a Unix socket pair,
 * one request and one length-prefixed answer at a time. read makes up to two readOnce attempts.
 * Each readOnce starts the worker on demand through start, sends the framed request and collects
 * the answer while watching the socket, a deadline and the cancel descriptor. stop closes the
 * socket and reaps the worker, killing it when asked or when it lingers. m_pid and m_socket are
 * set together by start and cleared together by stop, so a negative m_pid means no worker, and a
 * failed spawn latches m_startFailed so start never tries again.
 */
#include "indexer/DocumentProcess.h"

#include "indexer/IndexerLog.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

QString shown(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// Turns a waitpid status into log text: a worker killed by SIGKILL gives "ended by signal 9
// (...)", and a normal exit gives "exited with status N".
std::string describe(int status)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               ::strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

} // namespace

DocumentProcess::DocumentProcess(std::vector<std::string> command, int cancelFd)
    : m_command(std::move(command)), m_cancelFd(cancelFd)
{}

DocumentProcess::~DocumentProcess()
{
    // Without a kill, an idle worker gets about 410 ms to leave on its own after its input closes,
    // and is killed after that.
    stop(false);
}

bool DocumentProcess::start()
{
    // An empty command has no program to spawn. m_startFailed is set only by a failed spawn, not
    // by a failed socketpair.
    if (m_command.empty() || m_startFailed)
        return false;
    int sockets[2];
    // SOCK_CLOEXEC keeps both ends out of the spawned program, but the dup2 copies on its standard
    // input and output do not carry the flag, so they survive the exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The worker talks on its standard input and output; its errors go where ours go.
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : m_command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn, unlike posix_spawnp, uses argv.front() as a path without searching PATH. argv
    // points into m_command's own strings.
    const int error = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (error != 0) {
        ::close(sockets[0]);
        // Once: without a worker, documents are read in the indexer itself.
        m_startFailed = true;
        qCWarning(lcIndexer).noquote()
            << "cannot start the document reader" << shown(m_command.front()) << "-"
            << ::strerror(error) << "- reading documents in the indexer itself";
        return false;
    }
    m_pid = pid;
    m_socket = sockets[0];
    return true;
}

std::string DocumentProcess::stop(bool kill)
{
    if (m_pid < 0)
        return {};
    if (kill)
        ::kill(m_pid, SIGKILL);
    // An idle worker ends when its input does.
    ::close(m_socket);
    m_socket = -1;
    int status = 0;
    pid_t ended = 0;
    // Polls without blocking: 10 tries 1 ms apart, then 40 tries 10 ms apart, about 410 ms before
    // a forced kill.
    for (int i = 0; i < 50 && (ended = ::waitpid(m_pid, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(i < 10 ? 1 : 10));
    if (ended == 0) {
        ::kill(m_pid, SIGKILL);
        // Blocks until the worker is reaped, retrying when a signal interrupts the wait.
        while ((ended = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    // ended below zero means waitpid failed to reap it, logged as "gone".
    return ended > 0 ? describe(status) : std::string("gone");
}

DocumentProcess::Outcome DocumentProcess::readOnce(const ExtractionProtocol::Request& request,
                                                   std::chrono::milliseconds answerLimit)
{
    // The default status, Unavailable, is what a failed start returns.
    Outcome outcome;
    if (m_pid < 0 && !start())
        return outcome;
    const std::string frame = ExtractionProtocol::framed(ExtractionProtocol::encode(request));
    // One deadline covers both sending the request and receiving the answer.
    const auto end = Clock::now() + answerLimit;
    size_t sent = 0;
    std::string answer;
    size_t expected = 0; // the whole answer's size once its length has come
    while (true) {
        // Recomputed each turn, so retries after EINTR or partial transfers never stretch the
        // limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            outcome.status = Status::Hung;
            // Integer seconds: an answerLimit of 40000 ms gives "gave no answer in 40 s", and one
            // of 1500 ms gives "1 s".
            outcome.why = "gave no answer in " + std::to_string(answerLimit.count() / 1000) + " s";
            stop(true);
            return outcome;
        }
        // The whole frame is written before any input is awaited, so the socket is watched for one
        // direction at a time.
        pollfd fds[2] = {{m_socket, static_cast<short>(sent < frame.size() ? POLLOUT : POLLIN), 0},
                         {m_cancelFd, POLLIN, 0}};
        const int ready = ::poll(fds, m_cancelFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        // Zero is a poll timeout; the next turn finds no time left and reports Hung.
        if (ready <= 0)
            continue;
        // Cancellation is checked before the socket, so it wins even when the answer is ready.
        if (m_cancelFd >= 0 && (fds[1].revents & POLLIN)) {
            outcome.status = Status::Cancelled;
            stop(true);
            return outcome;
        }
        if (sent < frame.size()) {
            // MSG_NOSIGNAL turns a dead worker into an EPIPE error, and so an Ended outcome,
            // instead of a SIGPIPE that would end the indexer. MSG_DONTWAIT keeps a full buffer
            // from blocking past the deadline.
            const ssize_t n = ::send(m_socket, frame.data() + sent, frame.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Zero is end of stream: the worker closed its side or exited.
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
        if (expected == 0 && answer.size() >= 4) {
            const auto* size = reinterpret_cast<const unsigned char*>(answer.data());
            // Little-endian body length plus the 4 prefix bytes: bytes 10 00 00 00 give expected
            // 20. An empty body still gives 4, so expected never returns to 0.
            expected = 4 + (size[0] | (size[1] << 8) | (size[2] << 16) |
                            (static_cast<size_t>(size[3]) << 24));
        }
        if (expected > 0 && answer.size() >= expected) {
            // More bytes than announced is treated as nonsense, like a body that fails to decode.
            // The decoder is bounded by maxTextBytes.
            std::optional<Extraction> extraction =
                answer.size() == expected
                    ? ExtractionProtocol::decodeExtraction(std::string_view(answer).substr(4),
                                                           request.limits.maxTextBytes)
                    : std::nullopt;
            if (!extraction)
                break;
            outcome.status = Status::Done;
            outcome.extraction = std::move(*extraction);
            return outcome;
        }
    }
    // Any socket error, end of stream or bad answer lands here. The worker is killed and reaped,
    // and how it ended goes to the log.
    outcome.status = Status::Ended;
    outcome.why = stop(true);
    return outcome;
}

std::optional<Extraction> DocumentProcess::read(const std::string& path, long long size,
                                                const ExtractionLimits& limits)
{
    const ExtractionProtocol::Request request{path, size, limits};
    // The worker checks the time limit between pages; one page that never
    // ends is what this bound is for.
    const auto answerLimit = limits.maxTime * 2;
    // After a first Ended or Hung, stop has cleared m_pid, so the second readOnce starts a fresh
    // worker.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        Outcome outcome = readOnce(request, answerLimit);
        switch (outcome.status) {
        case Status::Done:
            return std::move(outcome.extraction);
        case Status::Unavailable:
            return std::nullopt;
        case Status::Cancelled: {
            // An abandoned extraction, rather than nothing, keeps the caller from reading the file
            // in its own process.
            Extraction abandoned;
            abandoned.abandoned = true;
            return abandoned;
        }
        case Status::Ended:
        case Status::Hung:
            if (attempt == 1)
                qCInfo(lcIndexer).noquote()
                    << "the document reader" << QString::fromStdString(outcome.why)
                    << "while reading" << shown(path) << "- reading it once more";
            else
                qCWarning(lcIndexer).noquote()
                    << "the document reader" << QString::fromStdString(outcome.why)
                    << "while reading" << shown(path) << "again";
            break;
        }
    }
    // Both attempts ended the worker, so the file comes back with no text.
    Extraction downed;
    downed.tookReaderDown = true;
    downed.format = "document";
    return downed;
}
