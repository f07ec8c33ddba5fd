/*
 * Builds the path of a finished document from stem, time stamp and extension and leaves the
 * writing to WriteNewFile; a folder that cannot be made ends the call before that, with an empty
 * path.
 */
#include "documents/document_file.h"

#include <QDir>

#include "db/file_write.h"

namespace qm {

QString SaveNewDocument(const QByteArray& bytes, const QString& folder, const QString& stem,
                        const QString& ext, const QDateTime& when, QString* error) {
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral("."))) {
    if (error)
      *error = QStringLiteral("无法建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder));
    return {};
  }
  const QString base = stem + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  return WriteNewFile(
      [&](int attempt) {
        // The suffix is one above the attempt, so attempt 1 gives "_2".
        return dir.filePath(base +
                            (attempt == 0 ? QString() : QStringLiteral("_%1").arg(attempt + 1)) +
                            QLatin1Char('.') + ext);
      },
      999, bytes, error);
}

}  // namespace qm
