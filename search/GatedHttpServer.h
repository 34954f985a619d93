#pragma once

#include "search/ResultsServer.h"

#include <chrono>
#include <httplib.h>
#include <memory>

class BoundedTaskQueue;
class WaitingRoom;

// The results server's HTTP server: the listener hands each connection to a
// waiting room, where it waits on one thread until its request head has
// arrived whole; only then does it take one of a bounded pool of threads. So
// clients that send half a request and stall cost a file descriptor each, not
// a thread, and a flood of connections costs no memory.
class GatedHttpServer : public httplib::Server
{
public:
    explicit GatedHttpServer(const ResultsServer::Options& options);
    ~GatedHttpServer() override;

    static constexpr std::size_t kWaitingCapacity = 1024;

    // The library listens with a backlog of 5: a burst of connections would
    // have its handshakes dropped and retried a second later.
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t sock) override;
    void serve(int sock, std::chrono::steady_clock::time_point deadline);

    const ResultsServer::Options m_options;
    std::unique_ptr<BoundedTaskQueue> m_pool;
    std::unique_ptr<WaitingRoom> m_room;
};
