#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace qm {

// One running program per program folder: two copies on one qm.mdb would
// drop and undo each other's ballots. The lock is a file beside qm.mdb that
// names the holding process; a lock left by a killed process is seen as
// stale and taken over, so a crash never keeps the program from starting.
class InstanceLock {
 public:
  // Takes the lock of the folder; false with a Chinese reason in *error
  // when another copy holds it or the lock cannot be made.
  bool acquire(const QString& programDir, QString* error);
  bool held() const { return lock_ && lock_->isLocked(); }

 private:
  std::unique_ptr<QLockFile> lock_;
};

inline constexpr const char* kLockFileName = "qm.mdb.lock";

}  // namespace qm
