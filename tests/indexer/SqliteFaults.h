#pragma once

#include <atomic>
#include <string>

struct sqlite3_vfs;

// While alive, every SQLite file opened in this process whose name contains
// pathPart goes through a layer that fails as a sick disk would; other files
// are not touched. One at a time.
class SqliteFaults
{
public:
    enum class Fault
    {
        None,
        CannotOpen, // the file cannot be opened (unreadable, say)
        ReadError,  // reading fails with an I/O error
        DiskFull,   // writing and growing the shared-memory index fail: no space
        Busy,       // another process holds the lock (after SQLite's busy time-out)
    };

    explicit SqliteFaults(std::string pathPart);
    ~SqliteFaults();
    SqliteFaults(const SqliteFaults&) = delete;
    SqliteFaults& operator=(const SqliteFaults&) = delete;

    void set(Fault fault) { s_fault = fault; }

    static Fault fault() { return s_fault; }
    static const std::string& pathPart() { return s_pathPart; }
    static sqlite3_vfs* real() { return s_real; }

private:
    static inline std::atomic<Fault> s_fault{Fault::None};
    static inline std::string s_pathPart;
    static inline sqlite3_vfs* s_real = nullptr;
};
