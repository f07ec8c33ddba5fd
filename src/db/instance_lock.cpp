#include "db/instance_lock.h"

#include <QDir>

namespace qm {

bool InstanceLock::acquire(const QString& programDir, QString* error) {
  const QString path = QDir(programDir).filePath(QString::fromLatin1(kLockFileName));
  lock_ = std::make_unique<QLockFile>(path);
  // Staleness by the holder's process only: a long count never expires.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return true;
  const QLockFile::LockError why = lock_->error();
  lock_.reset();
  if (error) {
    *error =
        why == QLockFile::LockFailedError
            ? QStringLiteral(
                  "本程序已经在这个文件夹中运行：\n%1\n同一个文件夹只能运行一个本程序，"
                  "请使用已经打开的窗口。")
                  .arg(QDir::toNativeSeparators(programDir))
            : QStringLiteral("无法在文件夹“%1”中建立锁文件 %2（文件夹只读或磁盘已满）。")
                  .arg(QDir::toNativeSeparators(programDir), QString::fromLatin1(kLockFileName));
  }
  return false;
}

}  // namespace qm
