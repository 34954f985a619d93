#include "search/GatedHttpServer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A fixed pool whose queue of accepted connections is bounded: when it is
// full the listener waits, so a flood of connections costs no memory here.
class BoundedTaskQueue : public httplib::TaskQueue
{
public:
    BoundedTaskQueue(int threads, int queued) : m_limit(static_cast<std::size_t>(queued))
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> task) override
    {
        std::unique_lock lock(m_mutex);
        m_spaceFree.wait(lock, [this] { return m_tasks.size() < m_limit || m_shutdown; });
        m_tasks.push_back(std::move(task));
        m_taskReady.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_shutdown = true;
        }
        m_taskReady.notify_all();
        m_spaceFree.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_taskReady.wait(lock, [this] { return !m_tasks.empty() || m_shutdown; });
                // Tasks already accepted still run: each one closes its socket.
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            m_spaceFree.notify_one();
            task();
        }
    }

    const std::size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_taskReady;
    std::condition_variable m_spaceFree;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_shutdown = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until deadline, at least 0, for poll().
int millisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

// One accepted connection as the request parser reads it: every read waits at
// most until the connection's deadline, every write at most the write time-out.
class ConnectionStream : public httplib::Stream
{
public:
    ConnectionStream(int sock, Clock::time_point readDeadline, std::chrono::seconds writeTimeout)
        : m_sock(sock), m_readDeadline(readDeadline), m_writeTimeout(writeTimeout)
    {}

    bool is_readable() const override
    {
        return m_next < m_end || waitFor(POLLIN, millisecondsUntil(m_readDeadline));
    }
    bool is_writable() const override
    {
        return waitFor(POLLOUT, static_cast<int>(m_writeTimeout.count() * 1000));
    }
    // The request parser reads a byte at a time: served from a buffer.
    ssize_t read(char* ptr, size_t size) override
    {
        if (m_next == m_end) {
            if (!is_readable())
                return -1;
            const ssize_t got = ::recv(m_sock, m_buffer, sizeof(m_buffer), 0);
            if (got <= 0)
                return got;
            m_next = 0;
            m_end = static_cast<size_t>(got);
        }
        const size_t taken = std::min(size, m_end - m_next);
        std::copy_n(m_buffer + m_next, taken, ptr);
        m_next += taken;
        return static_cast<ssize_t>(taken);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        return ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        addressOf(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        addressOf(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_sock; }

private:
    bool waitFor(short events, int milliseconds) const
    {
        pollfd entry{m_sock, events, 0};
        int ready = 0;
        do
            ready = ::poll(&entry, 1, milliseconds);
        while (ready < 0 && errno == EINTR);
        return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
    }
    void addressOf(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
    {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        ip.clear();
        port = 0;
        if (query(m_sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET)
            return;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)))
            ip = text;
        port = ntohs(address.sin_port);
    }

    int m_sock;
    Clock::time_point m_readDeadline;
    std::chrono::seconds m_writeTimeout;
    char m_buffer[4096];
    size_t m_next = 0;
    size_t m_end = 0;
};

} // namespace

// Connections wait here, on one thread, until their request head has arrived
// whole; only then do they take a thread of the pool. So clients that send
// half a request and stall cost a file descriptor each, not a thread, and are
// closed when the read time-out has passed since they connected.
class WaitingRoom
{
public:
    using Ready = std::function<void(int sock, Clock::time_point deadline)>;

    WaitingRoom(std::chrono::seconds timeout, std::size_t capacity, Ready ready)
        : m_timeout(timeout), m_capacity(capacity), m_ready(std::move(ready)),
          m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = m_wake;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
        m_thread = std::thread([this] { run(); });
    }
    ~WaitingRoom()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
        for (const auto& [sock, guest] : m_guests)
            closeSocket(sock);
        for (int sock : m_arrivals)
            closeSocket(sock);
        ::close(m_wake);
        ::close(m_epoll);
    }

    // Called by the listener for each accepted connection.
    void admit(int sock)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                closeSocket(sock);
                return;
            }
            m_arrivals.push_back(sock);
        }
        wake();
    }

private:
    struct Guest
    {
        Clock::time_point deadline;
    };
    // Beyond this a head is handed on as it is; the parser refuses it properly.
    static constexpr std::size_t kMaxHead = 16 * 1024;

    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof(one));
    }
    static void closeSocket(int sock)
    {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    void run()
    {
        std::vector<epoll_event> events(64);
        for (;;) {
            std::vector<int> arrivals;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
                arrivals.swap(m_arrivals);
            }
            for (int sock : arrivals)
                enter(sock);
            expire();
            const int timeout = m_order.empty() ? -1 : millisecondsUntil(m_order.front().first) + 1;
            const int count = ::epoll_wait(m_epoll, events.data(), int(events.size()), timeout);
            for (int i = 0; i < count; ++i) {
                const int sock = events[i].data.fd;
                if (sock == m_wake) {
                    uint64_t value = 0;
                    [[maybe_unused]] const ssize_t got = ::read(m_wake, &value, sizeof(value));
                    continue;
                }
                examine(sock);
            }
        }
    }

    void enter(int sock)
    {
        // When full, the guest waiting longest goes: most likely one that stalls.
        while (m_guests.size() >= m_capacity && !m_order.empty()) {
            const auto [deadline, oldest] = m_order.front();
            m_order.pop_front();
            const auto found = m_guests.find(oldest);
            if (found != m_guests.end() && found->second.deadline == deadline)
                leave(oldest, false);
        }
        const Guest guest{Clock::now() + m_timeout};
        m_guests[sock] = guest;
        m_order.emplace_back(guest.deadline, sock);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = sock;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, sock, &event) != 0)
            leave(sock, false);
        else
            examine(sock); // the head may be here already
    }

    void examine(int sock)
    {
        const auto found = m_guests.find(sock);
        if (found == m_guests.end())
            return;
        char head[kMaxHead];
        const ssize_t got = ::recv(sock, head, sizeof(head), MSG_PEEK | MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got <= 0) {
            leave(sock, false); // closed before a whole request came
            return;
        }
        const std::string_view bytes(head, static_cast<std::size_t>(got));
        if (bytes.find("\r\n\r\n") != std::string_view::npos ||
            bytes.find("\n\n") != std::string_view::npos || bytes.size() >= kMaxHead)
            leave(sock, true);
    }

    void expire()
    {
        const Clock::time_point now = Clock::now();
        while (!m_order.empty() && m_order.front().first <= now) {
            const auto [deadline, sock] = m_order.front();
            m_order.pop_front();
            const auto found = m_guests.find(sock);
            if (found != m_guests.end() && found->second.deadline == deadline)
                leave(sock, false);
        }
    }

    void leave(int sock, bool served)
    {
        const auto found = m_guests.find(sock);
        const Clock::time_point deadline =
            found == m_guests.end() ? Clock::now() + m_timeout : found->second.deadline;
        if (found != m_guests.end())
            m_guests.erase(found);
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, sock, nullptr);
        if (!served) {
            closeSocket(sock);
            return;
        }
        // The body, if any, must follow within one more time-out.
        m_ready(sock, std::max(deadline, Clock::now() + m_timeout));
    }

    const std::chrono::seconds m_timeout;
    const std::size_t m_capacity;
    const Ready m_ready;
    const int m_epoll;
    const int m_wake;
    std::mutex m_mutex;
    std::vector<int> m_arrivals;
    bool m_stopping = false;
    // Only the room's own thread touches these.
    std::map<int, Guest> m_guests;
    std::deque<std::pair<Clock::time_point, int>> m_order;
    std::thread m_thread;
};

namespace {

// The listener only hands each connection to the waiting room, at once.
class HandOverQueue : public httplib::TaskQueue
{
public:
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override {}
};

} // namespace

GatedHttpServer::GatedHttpServer(const ResultsServer::Options& options)
    : m_options(options),
      m_pool(std::make_unique<BoundedTaskQueue>(options.threads, options.queued)),
      m_room(std::make_unique<WaitingRoom>(
          options.readTimeout, kWaitingCapacity, [this](int sock, Clock::time_point deadline) {
              m_pool->enqueue([this, sock, deadline] { serve(sock, deadline); });
          }))
{
    new_task_queue = [] {
        return new HandOverQueue;
    };
}

GatedHttpServer::~GatedHttpServer()
{
    // The room hands no more to the pool once it is gone; the pool then
    // finishes what it holds.
    m_room.reset();
    m_pool->shutdown();
}

void GatedHttpServer::widenBacklog()
{
    ::listen(svr_sock_, SOMAXCONN);
}

bool GatedHttpServer::process_and_close_socket(socket_t sock)
{
    m_room->admit(sock);
    return true;
}

void GatedHttpServer::serve(int sock, Clock::time_point deadline)
{
    ConnectionStream stream(sock, deadline, m_options.writeTimeout);
    bool closed = false;
    process_request(stream, true, closed, nullptr);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}
