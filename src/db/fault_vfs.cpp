/*
 * Builds an SQLite VFS that sits on the default one and returns error codes on demand. Open()
 * places the real file's state behind its own and installs g_methods, whose functions forward each
 * call to the real file; Write() and Truncate() first ask WriteError(), and Read() checks its own
 * counter. The fault settings are global, so they act on all files opened through the layer, and
 * RegisterFaultVfs() must run before a connection names it.
 */
#include "db/fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace qm {

namespace {

std::atomic<int> g_fault{int(WriteFault::None)};
std::atomic<int> g_remaining{-1};
std::atomic<int> g_passing{0};
std::atomic<int> g_readFaults{0};
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

// SQLite only sees a sqlite3_file pointer, so base must stay the first member for the cast in
// Real() to hold.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f)->real;
}

// Decides the fate of one write. With SetWriteFault(DiskFull, 2, 1), the first write uses up
// g_passing, the second and third fail as g_remaining goes 2, 1, 0, and the fourth finds 0, clears
// the fault and succeeds.
int WriteError() {
  const WriteFault fault = WriteFault(g_fault.load());
  if (fault == WriteFault::None) return SQLITE_OK;
  // The old value is tested again after the subtraction, since another thread may have taken the
  // last passing write in between.
  if (g_passing.load() > 0 && g_passing.fetch_sub(1) > 0) return SQLITE_OK;
  if (g_remaining.load() >= 0 && g_remaining.fetch_sub(1) <= 0) {
    g_fault.store(int(WriteFault::None));
    return SQLITE_OK;
  }
  switch (fault) {
    case WriteFault::ReadOnly:
      return SQLITE_READONLY;
    case WriteFault::DiskFull:
      return SQLITE_FULL;
    case WriteFault::IoError:
      return SQLITE_IOERR_WRITE;
    case WriteFault::None:
      break;
  }
  return SQLITE_OK;
}

int Close(sqlite3_file* f) {
  return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  if (const int left = g_readFaults.load(); left != 0) {
    // A negative count is never lowered, so reads keep failing until SetReadFault() is called
    // again.
    if (left > 0) g_readFaults.fetch_sub(1);
    return SQLITE_IOERR_READ;
  }
  return Real(f)->pMethods->xRead(Real(f), b, n, o);
}
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  // An injected failure returns before the real file is touched, so none of the bytes are written.
  if (int rc = WriteError()) return rc;
  return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
// Truncations draw on the same counters as writes, so they count towards both `after` and `times`.
int Truncate(sqlite3_file* f, sqlite3_int64 s) {
  if (int rc = WriteError()) return rc;
  return Real(f)->pMethods->xTruncate(Real(f), s);
}
// Syncs are not subject to injected faults.
int Sync(sqlite3_file* f, int flags) {
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) {
  return Real(f)->pMethods->xFileSize(Real(f), s);
}
int Lock(sqlite3_file* f, int l) {
  return Real(f)->pMethods->xLock(Real(f), l);
}
int Unlock(sqlite3_file* f, int l) {
  return Real(f)->pMethods->xUnlock(Real(f), l);
}
int CheckReserved(sqlite3_file* f, int* r) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
}
int FileControl(sqlite3_file* f, int op, void* a) {
  return Real(f)->pMethods->xFileControl(Real(f), op, a);
}
int SectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* orig = static_cast<sqlite3_vfs*>(vfs->pAppData);
  auto* f = reinterpret_cast<FaultFile*>(file);
  // SQLite allocates szOsFile bytes per file, and registration made that large enough for the real
  // state to follow directly after the wrapper.
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  // SQLite calls xClose only when pMethods is set, so it stays null unless the real open succeeds.
  f->base.pMethods = nullptr;
  const int rc = orig->xOpen(orig, name, f->real, flags, outFlags);
  if (rc == SQLITE_OK) f->base.pMethods = &g_methods;
  return rc;
}

}  // namespace

const char* RegisterFaultVfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The default VFS is registered during initialisation, so this has to come before the lookup.
    sqlite3_initialize();
    sqlite3_vfs* orig = sqlite3_vfs_find(nullptr);
    // The copy keeps the default layer's remaining functions, such as deleting files, so those run
    // without injected faults.
    g_vfs = *orig;
    // Version 1 file methods: no shared memory and no memory mapping, which
    // the rollback journal the program uses does not need.
    g_vfs.iVersion = 1;
    g_vfs.zName = "qm-fault";
    g_vfs.szOsFile = int(sizeof(FaultFile)) + orig->szOsFile;
    g_vfs.pAppData = orig;
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = Open;
    g_methods = sqlite3_io_methods{1,
                                   Close,
                                   Read,
                                   Write,
                                   Truncate,
                                   Sync,
                                   FileSize,
                                   Lock,
                                   Unlock,
                                   CheckReserved,
                                   FileControl,
                                   SectorSize,
                                   DeviceCharacteristics,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    // The 0 keeps this from becoming the default VFS; only connections that name it are affected.
    sqlite3_vfs_register(&g_vfs, 0);
  });
  return "qm-fault";
}

void SetWriteFault(WriteFault fault, int times, int after) {
  // The fault is stored last, so a write that sees it also sees the counters belonging to it.
  g_remaining.store(times);
  g_passing.store(after);
  g_fault.store(int(fault));
}

void SetReadFault(int times) {
  g_readFaults.store(times);
}

}  // namespace qm
