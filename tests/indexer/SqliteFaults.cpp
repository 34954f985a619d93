/*
 * Wraps SQLite's default VFS so that tests can make chosen database files fail on demand. The
 * constructor copies the default VFS, enlarges each file record and registers the copy as the new
 * default. Its xOpen marks a file as watched when its name contains the path part, then opens the
 * real file in the tail of the same record. Reads, writes, locks and shared-memory map and lock
 * calls check the current fault first and return an error for a watched file; every other call
 * passes straight through. The destructor makes the original VFS the default again.
 */
#include "tests/indexer/SqliteFaults.h"

#include <cstring>
#include <sqlite3.h>

namespace {

using Fault = SqliteFaults::Fault;

// Our part of an open file; the real file follows it in the same allocation.
struct FaultyFile
{
    // Must stay the first member, so that the sqlite3_file pointer SQLite hands over and the
    // FaultyFile pointer share one address, which faulty() relies on.
    sqlite3_file base;
    // Set once in faultyOpen from the file's name; files that are not watched never fail, whatever
    // fault is set.
    bool watched;
    // The real VFS's file record starts right after this struct; szOsFile in the constructor
    // reserves room for both.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultyFile* faulty(sqlite3_file* file)
{
    return reinterpret_cast<FaultyFile*>(file);
}

sqlite3_file* real(sqlite3_file* file)
{
    return faulty(file)->real();
}

bool failing(sqlite3_file* file, Fault fault)
{
    // The fault is read on every call, so a test can change it while a connection stays open.
    return faulty(file)->watched && SqliteFaults::fault() == fault;
}

int faultyClose(sqlite3_file* file)
{
    return real(file)->pMethods->xClose(real(file));
}

int faultyRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    if (failing(file, Fault::ReadError))
        return SQLITE_IOERR_READ;
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}

int faultyWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (failing(file, Fault::DiskFull))
        return SQLITE_FULL;
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}

int faultyTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return real(file)->pMethods->xTruncate(real(file), size);
}

int faultySync(sqlite3_file* file, int flags)
{
    return real(file)->pMethods->xSync(real(file), flags);
}

int faultyFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

int faultyLock(sqlite3_file* file, int level)
{
    if (failing(file, Fault::Busy))
        return SQLITE_BUSY;
    return real(file)->pMethods->xLock(real(file), level);
}

int faultyUnlock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}

int faultyCheckReservedLock(sqlite3_file* file, int* out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int faultyFileControl(sqlite3_file* file, int op, void* arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int faultySectorSize(sqlite3_file* file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int faultyDeviceCharacteristics(sqlite3_file* file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

int faultyShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out)
{
    // The shared-memory index is a file beside the catalogue: on a full disk it cannot grow.
    if (failing(file, Fault::DiskFull))
        return SQLITE_IOERR_SHMSIZE;
    return real(file)->pMethods->xShmMap(real(file), page, pageSize, extend, out);
}

int faultyShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    if (failing(file, Fault::Busy))
        return SQLITE_BUSY;
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}

void faultyShmBarrier(sqlite3_file* file)
{
    real(file)->pMethods->xShmBarrier(real(file));
}

int faultyShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}

int faultyFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}

int faultyUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

const sqlite3_io_methods kMethods = {
    3,
    faultyClose,
    faultyRead,
    faultyWrite,
    faultyTruncate,
    faultySync,
    faultyFileSize,
    faultyLock,
    faultyUnlock,
    faultyCheckReservedLock,
    faultyFileControl,
    faultySectorSize,
    faultyDeviceCharacteristics,
    faultyShmMap,
    faultyShmLock,
    faultyShmBarrier,
    faultyShmUnmap,
    faultyFetch,
    faultyUnfetch,
};

int faultyOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    FaultyFile* self = faulty(file);
    // Cleared first: when an open fails and pMethods is null, SQLite does not call xClose, so
    // nothing is forwarded to a real file that was never opened.
    self->base.pMethods = nullptr;
    self->watched = name && std::strstr(name, SqliteFaults::pathPart().c_str()) != nullptr;
    if (self->watched && SqliteFaults::fault() == Fault::CannotOpen)
        return SQLITE_CANTOPEN;
    sqlite3_vfs* realVfs = SqliteFaults::real();
    const int rc = realVfs->xOpen(realVfs, name, self->real(), flags, outFlags);
    // Our methods are installed only if the real open set its own, so every forwarder has a real
    // method table to call.
    if (self->real()->pMethods)
        self->base.pMethods = &kMethods;
    return rc;
}

sqlite3_vfs g_vfs;

} // namespace

SqliteFaults::SqliteFaults(std::string pathPart)
{
    sqlite3_initialize();
    s_pathPart = std::move(pathPart);
    s_fault = Fault::None;
    // The current default VFS, whose methods the copy keeps for everything but xOpen.
    s_real = sqlite3_vfs_find(nullptr);
    g_vfs = *s_real;
    g_vfs.iVersion = s_real->iVersion;
    // Each open file gets room for a FaultyFile followed by the real VFS's own record, as real()
    // expects.
    g_vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + s_real->szOsFile;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "lf-faulty";
    g_vfs.xOpen = faultyOpen;
    // Registered as the default, so connections opened without a VFS name go through the wrapper.
    sqlite3_vfs_register(&g_vfs, 1);
}

SqliteFaults::~SqliteFaults()
{
    sqlite3_vfs_unregister(&g_vfs);
    // Makes the real VFS the default again for later tests.
    sqlite3_vfs_register(s_real, 1);
    s_fault = Fault::None;
}
