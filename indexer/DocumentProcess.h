#pragma once

#include "indexer/ExtractionProtocol.h"
#include "indexer/TextExtractor.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// Reads documents (PDF, office files, EPUB) in a worker process of its own,
// lanternfly-index extract, so that a crash or a hang inside a document
// library ends the worker, never the indexer. The worker is started on the
// first document and kept for the next. A document that ends the worker, or
// gets no answer within twice the time limit, is read once more by a new one
// (once may be a kill from outside); a second time, it comes back with
// tookReaderDown set. One instance per reader thread.
class DocumentProcess : public DocumentReader
{
public:
    // command: the worker's program and arguments. cancelFd: becomes readable
    // when the reads under way are called off (the indexer stops).
    DocumentProcess(std::vector<std::string> command, int cancelFd);
    ~DocumentProcess() override;
    DocumentProcess(const DocumentProcess&) = delete;
    DocumentProcess& operator=(const DocumentProcess&) = delete;

    // Nothing when no worker can be started: read it here.
    std::optional<Extraction> read(const std::string& path, long long size,
                                   const ExtractionLimits& limits) override;

    enum class Status
    {
        Done,
        Ended,       // the worker died or answered nonsense
        Hung,        // no answer in time: the worker was killed
        Cancelled,   // called off: the worker was killed
        Unavailable, // no worker could be started
    };
    struct Outcome
    {
        Status status = Status::Unavailable;
        Extraction extraction;
        std::string why; // for the log: how the worker ended
    };
    // One attempt, without the second chance.
    Outcome readOnce(const ExtractionProtocol::Request& request,
                     std::chrono::milliseconds answerLimit);

private:
    bool start();
    // Ends the worker, killing it unless it is idle; says how it ended.
    std::string stop(bool kill);

    std::vector<std::string> m_command;
    int m_cancelFd;
    pid_t m_pid = -1;
    int m_socket = -1;
    bool m_startFailed = false;
};
