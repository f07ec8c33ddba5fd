#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace qm {

// Writing whole files so that a full disk, a read-only file or a crash never
// leaves a half-written or emptied file under the real name: the bytes go to
// a temporary file in the target's folder, are written, flushed and synced,
// and only then renamed into place. Every step is checked; on failure the
// temporary file is removed, the earlier file stays exactly as it was and
// *error receives a Chinese reason naming the file.
//
// New files get the ordinary mode the user's umask gives (other people may
// open them); a replaced file keeps the mode it had.

enum class WriteStep { Create, Write, Flush, Sync, Rename };

// Replaces (or creates) the file at path. An existing file that is read-only
// is refused, not replaced behind the owner's back.
bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Stores the bytes under the first of the candidate paths that does not exist
// yet, never replacing a file; returns that path, or an empty text.
QString WriteNewFile(const std::function<QString(int attempt)>& candidatePath, int attempts,
                     const QByteArray& bytes, QString* error = nullptr);

// An existing file that is marked read-only (no write permission at all) or
// that this process may not write. A missing file is not read-only.
bool IsReadOnlyFile(const QString& path);

// Why a file cannot be saved under the name at the end of this path, in
// Chinese, naming the name and the character; empty when the name will do.
// The files go to USB sticks and Windows machines, whose disks refuse
// \ : * ? " < > | and control characters in a name, and the save dialog
// itself takes a " as the edge of a name.
QString FileNameProblem(const QString& path);

// The Chinese words for an operating-system error number (磁盘已满, 文件只读 …).
QString FileErrorText(int errorNumber);

// For tests: called before every step; a nonzero result is an error number
// with which that step fails, as a full or read-only disk would make it.
// An empty function removes the hook.
using FileWriteHook = std::function<int(WriteStep step, const QString& path)>;
void SetFileWriteHook(FileWriteHook hook);

}  // namespace qm
