/*
 * Registers, as SQLite's default file layer, a wrapper over the previous default that passes every
 * file call through, except that a write can be made to fail with SQLITE_FULL or to block until
 * the fault changes. installFaultLayer must run before a connection opens its file for that file
 * to get these methods. injectFault sets one fault shared by all connections and wakes any blocked
 * writer. onFirstHeldWrite names a callback that the first writer to block after each injectFault
 * runs on its own thread.
 */
#include "platform/db/testing/faultlayer.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tonvista::db::testing {
namespace {

// Read without the lock, but changed only under g_changeMutex, so a writer about to wait cannot
// miss a change.
std::atomic<Fault> g_fault{Fault::None};
// Guards the change of g_fault that held writes wait for.
std::mutex g_changeMutex;
std::condition_variable g_changed;
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_layer{};
sqlite3_io_methods g_methods{};

std::function<void()> g_onHeld; // set before the fault, read by the writers
// Lets g_onHeld run once per injectFault; exchange makes a single blocked writer the one that
// calls it.
std::atomic<bool> g_heldOnce{false};
// For HoldCommit: whether a main database file has been written since the last injectFault.
std::atomic<bool> g_databaseWritten{false};

// Our file in front of the real one, which follows it in the same memory.
struct LayerFile
{
    // Must stay first, so the engine's sqlite3_file pointer can be cast to LayerFile.
    sqlite3_file base;
    sqlite3_file *real;
    bool mainDatabase;
    bool temporary; // the engine's own scratch files, which no fault holds
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<LayerFile *>(file)->real;
}

bool holds(sqlite3_file *file)
{
    if (reinterpret_cast<LayerFile *>(file)->temporary)
        return false;
    switch (g_fault.load()) {
    case Fault::Hold:
        return true;
    case Fault::HoldCommit:
        // Journal writes go through until the first write to a database
        // file has, which goes through too.
        if (!reinterpret_cast<LayerFile *>(file)->mainDatabase)
            return g_databaseWritten.load();
        // The first database write finds false and passes while setting the flag; later ones find
        // true and block. Example: journal write passes, first page write passes, second page
        // write blocks, and so does any journal write after it.
        return g_databaseWritten.exchange(true);
    default:
        return false;
    }
}

int layerWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    if (holds(file)) {
        if (!g_heldOnce.exchange(true) && g_onHeld)
            g_onHeld();
        std::unique_lock lock(g_changeMutex);
        // Blocks until the fault is neither Hold nor HoldCommit; if it becomes DiskFull, the
        // released write then fails below.
        g_changed.wait(lock, [] {
            const Fault fault = g_fault.load();
            return fault != Fault::Hold && fault != Fault::HoldCommit;
        });
    }
    if (g_fault.load() == Fault::DiskFull)
        return SQLITE_FULL;
    return realOf(file)->pMethods->xWrite(realOf(file), data, amount, offset);
}

int layerClose(sqlite3_file *file)
{
    return realOf(file)->pMethods->xClose(realOf(file));
}
int layerRead(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset)
{
    return realOf(file)->pMethods->xRead(realOf(file), data, amount, offset);
}
int layerTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return realOf(file)->pMethods->xTruncate(realOf(file), size);
}
int layerSync(sqlite3_file *file, int flags)
{
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}
int layerFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}
int layerLock(sqlite3_file *file, int level)
{
    return realOf(file)->pMethods->xLock(realOf(file), level);
}
int layerUnlock(sqlite3_file *file, int level)
{
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}
int layerCheckReservedLock(sqlite3_file *file, int *out)
{
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}
int layerFileControl(sqlite3_file *file, int op, void *arg)
{
    return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}
int layerSectorSize(sqlite3_file *file)
{
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}
int layerDeviceCharacteristics(sqlite3_file *file)
{
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

// Version 1 of the file methods: no shared memory (the catalogue keeps a
// rollback journal) and no mapping.
int layerOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *ours = reinterpret_cast<LayerFile *>(file);
    // The real file sits in the space szOsFile adds beyond LayerFile.
    ours->real = reinterpret_cast<sqlite3_file *>(ours + 1);
    ours->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // Any file opened as neither main database nor main journal counts as temporary.
    ours->temporary = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) == 0;
    const int rc = g_real->xOpen(g_real, name, ours->real, flags, outFlags);
    // The engine closes a file whose methods are set, also after a failed open.
    ours->base.pMethods = ours->real->pMethods ? &g_methods : nullptr;
    return rc;
}

} // namespace

bool installFaultLayer()
{
    static std::once_flag once;
    static bool installed = false;
    // Runs once; later calls return the first result, so a failed install stays failed.
    std::call_once(once, [] {
        if (sqlite3_initialize() != SQLITE_OK)
            return;
        g_real = sqlite3_vfs_find(nullptr);
        if (!g_real)
            return;
        g_methods.iVersion = 1;
        g_methods.xClose = layerClose;
        g_methods.xRead = layerRead;
        g_methods.xWrite = layerWrite;
        g_methods.xTruncate = layerTruncate;
        g_methods.xSync = layerSync;
        g_methods.xFileSize = layerFileSize;
        g_methods.xLock = layerLock;
        g_methods.xUnlock = layerUnlock;
        g_methods.xCheckReservedLock = layerCheckReservedLock;
        g_methods.xFileControl = layerFileControl;
        g_methods.xSectorSize = layerSectorSize;
        g_methods.xDeviceCharacteristics = layerDeviceCharacteristics;

        // A copy of the real layer, so every call but xOpen goes straight to it.
        g_layer = *g_real;
        // Each file allocation the engine makes then holds a LayerFile and the real file behind
        // it.
        g_layer.szOsFile = int(sizeof(LayerFile)) + g_real->szOsFile;
        g_layer.zName = "tonvista-faults";
        g_layer.pNext = nullptr;
        g_layer.xOpen = layerOpen;
        // The 1 makes this the default layer for connections opened afterwards.
        installed = sqlite3_vfs_register(&g_layer, 1) == SQLITE_OK;
    });
    return installed;
}

void onFirstHeldWrite(std::function<void()> notify)
{
    g_onHeld = std::move(notify);
}

void injectFault(Fault fault)
{
    {
        // Both flags are reset with the fault under the lock, so each Hold or HoldCommit starts
        // its counting anew; notify_all then makes every blocked writer recheck.
        const std::lock_guard lock(g_changeMutex);
        g_heldOnce.store(false);
        g_databaseWritten.store(false);
        g_fault.store(fault);
    }
    g_changed.notify_all();
}

} // namespace tonvista::db::testing
