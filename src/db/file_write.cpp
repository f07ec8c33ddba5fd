#include "db/file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace qm {

namespace {

std::mutex g_hookMutex;
FileWriteHook g_hook;

int Injected(WriteStep step, const QString& path) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  return g_hook ? g_hook(step, path) : 0;
}

QString Native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

bool Fail(QString* error, const QString& path, int errorNumber) {
  if (error) {
    *error = QStringLiteral("无法保存文件“%1”：%2。原有的文件保持不变。")
                 .arg(Native(path), FileErrorText(errorNumber));
  }
  return false;
}

QString TemporaryName(const QString& path) {
  const QFileInfo fi(path);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
         QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                       QLatin1Char('0'));
}

#ifdef Q_OS_UNIX

// Writes, flushes and syncs the bytes into a new temporary file beside
// target; returns its name, or an empty text with errno-like *err.
QString WriteTemporary(const QString& target, const QByteArray& bytes, int* err, mode_t mode) {
  QString tmp;
  int fd = -1;
  for (int i = 0; i < 20 && fd < 0; ++i) {
    tmp = TemporaryName(target);
    if ((*err = Injected(WriteStep::Create, target)) != 0) return {};
    fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) {
      *err = errno;
      return {};
    }
  }
  if (fd < 0) {
    *err = EEXIST;
    return {};
  }
  auto failed = [&](int e) {
    *err = e;
    ::close(fd);
    ::unlink(QFile::encodeName(tmp).constData());
    return QString();
  };
  // The file is written with unbuffered calls, so "flush" is the check that
  // every byte went out; the sync is what makes it survive a power cut.
  if (int e = Injected(WriteStep::Write, target)) return failed(e);
  const char* p = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (n == 0) return failed(ENOSPC);
    p += n;
    left -= n;
  }
  if (int e = Injected(WriteStep::Flush, target)) return failed(e);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (st.st_size != bytes.size()) return failed(ENOSPC);
  if (int e = Injected(WriteStep::Sync, target)) return failed(e);
  if (::fsync(fd) != 0) return failed(errno);
  if (::close(fd) != 0) {
    *err = errno;
    ::unlink(QFile::encodeName(tmp).constData());
    return {};
  }
  return tmp;
}

void SyncFolder(const QString& path) {
  const int dfd =
      ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

#endif

}  // namespace

QString FileErrorText(int e) {
  switch (e) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return QStringLiteral("磁盘已满");
    case EROFS:
      return QStringLiteral("磁盘只读");
    case EACCES:
    case EPERM:
      return QStringLiteral("文件只读或没有写入权限");
    case ENOENT:
      return QStringLiteral("文件夹不存在");
    case EIO:
      return QStringLiteral("磁盘读写错误");
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return QStringLiteral("文件正被其他程序使用，请在那里关闭后再试");
    default:
      return QStringLiteral("写入失败（%1）").arg(QString::fromLocal8Bit(std::strerror(e)));
  }
}

QString FileNameProblem(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  static const QString kRefused = QStringLiteral("\\:*?\"<>|");
  for (const QChar c : name) {
    const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (!control && !kRefused.contains(c)) continue;
    const QString what =
        control ? QStringLiteral("控制字符") : QStringLiteral("不能用的字符 %1 ").arg(c);
    return QStringLiteral(
               "文件名“%1”中有%2，不能用这个名字保存。\n"
               "文件名中不能有 \\ : * ? \" < > | 这些字符，请换一个文件名。")
        .arg(name, what);
  }
  if (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('.'))) {
    return QStringLiteral("文件名“%1”以空格或句点结尾，不能用这个名字保存，请换一个文件名。")
        .arg(name);
  }
  return {};
}

bool IsReadOnlyFile(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.exists()) return false;
  // The mode bits count even for an administrator, whom the system lets
  // write anything: whoever cleared them meant the file to stay as it is.
  constexpr QFile::Permissions kAnyWrite =
      QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  return !fi.isWritable() || !(fi.permissions() & kAnyWrite);
}

void SetFileWriteHook(FileWriteHook hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hook = std::move(hook);
}

#ifdef Q_OS_UNIX

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* error) {
  const QByteArray target = QFile::encodeName(path);
  mode_t mode = 0666;  // narrowed by the umask
  struct stat st {};
  const bool existed = ::stat(target.constData(), &st) == 0;
  if (existed) {
    // Renaming over a file the owner made read-only would go through in a
    // writable folder; it is refused instead.
    if (IsReadOnlyFile(path)) return Fail(error, path, EACCES);
    mode = st.st_mode & 07777;
  }
  int err = 0;
  const QString tmp = WriteTemporary(path, bytes, &err, mode);
  if (tmp.isEmpty()) return Fail(error, path, err);
  const QByteArray tmpName = QFile::encodeName(tmp);
  // The umask narrowed the mode at creation; a kept mode is set as it was.
  if (existed) ::chmod(tmpName.constData(), mode);
  err = Injected(WriteStep::Rename, path);
  if (err == 0 && ::rename(tmpName.constData(), target.constData()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmpName.constData());
    return Fail(error, path, err);
  }
  SyncFolder(path);
  return true;
}

QString WriteNewFile(const std::function<QString(int)>& candidatePath, int attempts,
                     const QByteArray& bytes, QString* error) {
  const QString first = candidatePath(0);
  int err = 0;
  const QString tmp = WriteTemporary(first, bytes, &err, 0666);
  if (tmp.isEmpty()) {
    Fail(error, first, err);
    return {};
  }
  const QByteArray tmpName = QFile::encodeName(tmp);
  for (int i = 0; i < attempts; ++i) {
    const QString path = candidatePath(i);
    if ((err = Injected(WriteStep::Rename, path)) != 0) break;
    // A hard link never replaces an existing file; the temporary name goes
    // afterwards.
    if (::link(tmpName.constData(), QFile::encodeName(path).constData()) == 0) {
      ::unlink(tmpName.constData());
      SyncFolder(path);
      return path;
    }
    err = errno;
    if (err == EEXIST) continue;
    // Folders on file systems without hard links (a FAT stick): a plain
    // rename once the name is seen free.
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS) {
      if (QFileInfo::exists(path)) continue;
      if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) == 0) {
        SyncFolder(path);
        return path;
      }
      err = errno;
    }
    break;
  }
  ::unlink(tmpName.constData());
  Fail(error, first, err);
  return {};
}

#else

// Elsewhere Qt's own atomic save carries the steps.
bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* error) {
  QFileInfo fi(path);
  if (IsReadOnlyFile(path)) return Fail(error, path, EACCES);
  for (WriteStep s : {WriteStep::Create, WriteStep::Write, WriteStep::Flush, WriteStep::Sync,
                      WriteStep::Rename}) {
    if (int e = Injected(s, path)) return Fail(error, path, e);
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() ||
      !f.commit()) {
    // A finished file that cannot take the old one's place: Windows keeps a
    // file open in another program (a spreadsheet in Excel) from being
    // replaced.
    return Fail(error, path, f.error() == QFileDevice::RenameError ? EBUSY : EIO);
  }
  return true;
}

QString WriteNewFile(const std::function<QString(int)>& candidatePath, int attempts,
                     const QByteArray& bytes, QString* error) {
  for (int i = 0; i < attempts; ++i) {
    const QString path = candidatePath(i);
    if (QFileInfo::exists(path)) continue;
    if (ReplaceFile(path, bytes, error)) return path;
    return {};
  }
  Fail(error, candidatePath(0), EEXIST);
  return {};
}

#endif

}  // namespace qm
