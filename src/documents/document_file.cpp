#include "documents/document_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace qm {

namespace {

bool Fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

QString SaveNewDocument(const QByteArray& bytes, const QString& folder, const QString& stem,
                        const QString& ext, const QDateTime& when, QString* error) {
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral("."))) {
    Fail(error, QStringLiteral("无法建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));
    return {};
  }
  QTemporaryFile tmp(dir.filePath(QStringLiteral(".%1-XXXXXX.tmp").arg(stem)));
  if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush()) {
    Fail(error, QStringLiteral("无法写入文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));
    return {};
  }
#ifdef Q_OS_UNIX
  if (::fsync(tmp.handle()) != 0) {
    Fail(error, QStringLiteral("无法写入文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));
    return {};
  }
#endif
  tmp.close();
  const QString base = stem + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  for (int n = 1; n < 1000; ++n) {
    const QString name =
        base + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QLatin1Char('.') + ext;
    const QString path = dir.filePath(name);
    if (QFileInfo::exists(path)) continue;
    // QFile::rename never replaces an existing file.
    if (tmp.rename(path)) {
      tmp.setAutoRemove(false);
      return path;
    }
    if (!QFileInfo::exists(path)) break;
  }
  Fail(error, QStringLiteral("无法在文件夹“%1”中保存文件。").arg(QDir::toNativeSeparators(folder)));
  return {};
}

}  // namespace qm
