#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "session/worker_jobs.h"

class QAction;
class QWidget;

namespace qm {

class OperatorConsole;

// The window's long commands on the background runner (ui/background_work.h):
// the texts they show and which commands wait while one runs.

inline const QString kExportCancelled = QStringLiteral("导出已取消，没有写入任何文件。");
inline const QString kDocumentCancelled = QStringLiteral("已取消，没有生成文档。");
inline const QString kCountCheckCancelled = QStringLiteral("核对已取消。");
inline const QString kCountingStoredBallots = QStringLiteral("正在核对计数，请稍候…");
// After the start-up's count found stored counts that did not match the ballots.
QString CountsCorrectedText(int candidates);
// A line over the given widget's top left corner that goes after a while;
// it takes no focus and asks nothing. Object name kNoticeName.
void ShowNotice(QWidget* over, const QString& text);
inline constexpr const char* kNoticeName = "notice";

// Writes one export on a worker; false when the operator cancelled it.
bool RunExportInBackground(QWidget* window, const std::function<void()>& exportFile);

// Builds a document on a worker and stores it under a new name in folder
// (SaveNewDocument); *path is empty when it could not be stored. False when
// the operator cancelled it before it was stored.
bool BuildDocumentInBackground(QWidget* window, const DocumentJob& build, const QString& folder,
                               const QString& stem, QString* path);

// 核对 on a worker; nullopt when cancelled.
std::optional<CountCheck> CheckCountsInBackground(QWidget* window, const CountCheckJob& check);

// While background work runs, a command that would start more of it, or
// that changes the ballots or the list while the work changes them, is
// refused with a message saying what runs; true when a was refused. Views,
// marks, help and the like always go on.
bool RefusedWhileWorking(OperatorConsole& w, QAction* a);

}  // namespace qm
