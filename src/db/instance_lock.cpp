#include "db/instance_lock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace qm {

namespace {

// A copy of the program holds an flock on its lock file from the moment
// after it creates the file until it exits; the kernel drops it however the
// process ends. The file's contents (the holder's process id) are written
// only after that, so a copy killed, or a machine losing power, in between
// leaves an empty file that names nobody and never looks stale by its
// contents. Such a file is abandoned when no one holds its flock.
//
// A file younger than this may belong to a copy starting this instant, not
// yet past its flock; it is left alone until it is older.
constexpr qint64 kStartingCopyMs = 2000;
constexpr qint64 kLongestWaitMs = 3000;

enum class Probe { Removed, Held, Young };

#if defined(Q_OS_UNIX)
Probe RemoveIfAbandoned(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return Probe::Removed;  // gone meanwhile: try again
  // Contents mean the holder is past its flock, so probing cannot disturb it.
  const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
  if (info.size() == 0 && age >= 0 && age < kStartingCopyMs) return Probe::Young;
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Probe::Removed : Probe::Held;
  Probe result = Probe::Held;
  struct stat locked {};
  struct stat named {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0) {
    // Only the file just locked is removed, never one put in its place.
    if (::stat(name.constData(), &named) != 0 ||
        (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino &&
         ::unlink(name.constData()) == 0))
      result = Probe::Removed;
  }
  ::close(fd);
  return result;
}
#else
Probe RemoveIfAbandoned(const QString&) {
  return Probe::Held;
}
#endif

}  // namespace

bool InstanceLock::acquire(const QString& programDir, QString* error) {
  const QString path = QDir(programDir).filePath(QString::fromLatin1(kLockFileName));
  QLockFile::LockError why = QLockFile::NoError;
  QElapsedTimer waited;
  waited.start();
  for (int removed = 0; removed < 3;) {
    lock_ = std::make_unique<QLockFile>(path);
    // Staleness by the holder's process only: a long count never expires.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    why = lock_->error();
    lock_.reset();
    if (why != QLockFile::LockFailedError) break;
    const Probe probe = RemoveIfAbandoned(path);
    if (probe == Probe::Held) break;
    if (probe == Probe::Removed) {
      ++removed;
      continue;
    }
    if (waited.elapsed() > kLongestWaitMs) break;
    QThread::msleep(100);
  }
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
