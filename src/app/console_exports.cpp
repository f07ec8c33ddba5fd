// The export commands: each asks where to save, writes one sheet (.xls, or
// .xlsx for a sheet .xls cannot hold or when the operator chooses it) and
// says whether it worked.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "app/background_commands.h"
#include "app/operator_console.h"
#include "db/database.h"
#include "db/file_write.h"
#include "documents/exports.h"
#include "documents/xls_writer.h"
#include "session/worker_jobs.h"

namespace qm {

namespace {

const QString kExportDone = QStringLiteral("数据已成功导出!");
const QString kExportFailed = QStringLiteral("导出出错!");

const QString kXlsFilter = QStringLiteral("Excel文件|*.xls");
const QString kXlsxFilter = QStringLiteral("Excel 2007文件|*.xlsx");

// The save dialog, offering both formats; empty when cancelled or when the
// name chosen cannot be written as it stands (the operator is told why). .xls comes
// first and is proposed while the sheet fits it; otherwise .xlsx is, and
// the title says why. An existing file is replaced without a question.
QString AskSheetPath(Prompter& prompter, const QString& baseName, const SheetSize& size) {
  const QString tooSmall = XlsTooSmall(size);
  const QString path =
      tooSmall.isEmpty()
          ? prompter.saveFile({QStringLiteral("另存为"), QStringLiteral("xls"),
                               kXlsFilter + QLatin1Char('|') + kXlsxFilter,
                               baseName + QStringLiteral(".xls"), QString()})
          : prompter.saveFile(
                {QStringLiteral("另存为（") + tooSmall.chopped(1) + QStringLiteral("）"),
                 QStringLiteral("xlsx"), kXlsxFilter + QLatin1Char('|') + kXlsFilter,
                 baseName + QStringLiteral(".xlsx"), QString()});
  if (path.isEmpty()) return {};
  if (const QString problem = FileNameProblem(path); !problem.isEmpty()) {
    prompter.message(kExportFailed + QLatin1Char('\n') + problem);
    return {};
  }
  return path;
}

// Any failure of the export itself is reported by the one short message,
// followed by the reason (a sheet too big for .xls, a full disk, a
// read-only file, a missing ballot table). Success names the file written.
// The sheet is written on a worker from a copy of the database (see
// RunExportInBackground); a cancelled export leaves no file behind.
void RunExport(Prompter& prompter, QWidget* window, const QString& path,
               const std::function<void()>& exportFile) {
  QString failure;
  try {
    if (!RunExportInBackground(window, exportFile)) {
      prompter.message(kExportCancelled);
      return;
    }
  } catch (const ExportWriteError& e) {
    failure = e.message();
  } catch (const XlsError& e) {
    failure = e.message();
  } catch (const DbError& e) {
    failure = e.message();
  } catch (const std::exception&) {
    failure = QStringLiteral("原因不明。");
  }
  if (!failure.isEmpty()) {
    prompter.message(kExportFailed + QLatin1Char('\n') + failure);
    return;
  }
  const QFileInfo written(path);
  prompter.showSavedFile(kExportDone + QStringLiteral("\n文件：") +
                             QDir::toNativeSeparators(written.absoluteFilePath()),
                         written.absolutePath());
}

}  // namespace

void OperatorConsole::exportSummary(int tag) {
  const bool byYesCount = tag == 1;
  const QString path = AskSheetPath(
      prompter(), byYesCount ? QStringLiteral("计票结果_票数") : QStringLiteral("计票结果_序号"),
      session_->summarySheetSize());
  if (path.isEmpty()) return;
  RunExport(prompter(), this, path, ExportSummaryJob(*session_, path, byYesCount));
}

void OperatorConsole::exportBallotDetails() {
  const QString path =
      AskSheetPath(prompter(), QStringLiteral("计票明细"), session_->ballotDetailsSheetSize());
  if (path.isEmpty()) return;
  RunExport(prompter(), this, path, ExportBallotDetailsJob(*session_, path));
}

void OperatorConsole::exportDetailStatistics() {
  // Reading the columns is outside the export's own error message: a
  // missing ballot table reaches the general error box.
  const QStringList columns = session_->detailCandidateColumns();
  if (columns.isEmpty()) return;
  const QString path = AskSheetPath(prompter(), QStringLiteral("明细统计"),
                                    session_->detailStatisticsSheetSize(columns));
  if (path.isEmpty()) return;
  RunExport(prompter(), this, path, ExportDetailStatisticsJob(*session_, columns, path));
}

}  // namespace qm
