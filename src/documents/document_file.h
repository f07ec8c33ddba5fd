#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qm {

// Stores a finished document under a new name in folder (made when missing):
// "<stem>_yyyyMMdd_HHmmss.<ext>", then "_2", "_3" … when that name is taken.
// The bytes go to a temporary file first and are renamed into place, so a
// half-written document never stands under the real name and no earlier
// file is ever replaced. The file gets the ordinary mode of a new file (the
// user's umask), so that others may open it. Returns the path, or an empty
// string with the reason in *error.
QString SaveNewDocument(const QByteArray& bytes, const QString& folder, const QString& stem,
                        const QString& ext, const QDateTime& when, QString* error = nullptr);

}  // namespace qm
