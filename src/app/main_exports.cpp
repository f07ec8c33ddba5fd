// The export commands: each asks where to save, writes one .xls sheet and
// says whether it worked.
#include "app/main_window.h"
#include "documents/exports.h"

namespace qm {

namespace {

const QString kExportDone = QStringLiteral("数据已成功导出!");
const QString kExportFailed = QStringLiteral("导出出错!");

// The save dialog; empty when cancelled. An existing file is replaced
// without a question.
QString AskXlsPath(Prompter& prompter, const QString& proposedName) {
  return prompter.saveFile({QStringLiteral("另存为"), QStringLiteral("xls"),
                            QStringLiteral("Excel文件|*.xls"), proposedName, QString()});
}

// Any failure of the export itself is reported by the one short message,
// followed by the reason when one is known (a full disk, a read-only file).
void RunExport(Prompter& prompter, const std::function<void()>& exportFile) {
  try {
    exportFile();
  } catch (const ExportWriteError& e) {
    prompter.message(kExportFailed + QLatin1Char('\n') + e.message());
    return;
  } catch (const std::exception&) {
    prompter.message(kExportFailed);
    return;
  }
  prompter.message(kExportDone);
}

}  // namespace

void MainWindow::exportSummary(int tag) {
  const bool byYesCount = tag == 1;
  const QString path = AskXlsPath(prompter(), byYesCount ? QStringLiteral("计票结果_票数.xls")
                                                         : QStringLiteral("计票结果_序号.xls"));
  if (path.isEmpty()) return;
  RunExport(prompter(), [&] { session_->exportSummary(path, byYesCount); });
}

void MainWindow::exportBallotDetails() {
  const QString path = AskXlsPath(prompter(), QStringLiteral("计票明细.xls"));
  if (path.isEmpty()) return;
  RunExport(prompter(), [&] { session_->exportBallotDetails(path); });
}

void MainWindow::exportDetailStatistics() {
  // Reading the columns is outside the export's own error message: a
  // missing ballot table reaches the general error box.
  const QStringList columns = session_->detailCandidateColumns();
  if (columns.isEmpty()) return;
  const QString path = AskXlsPath(prompter(), QStringLiteral("明细统计.xls"));
  if (path.isEmpty()) return;
  RunExport(prompter(), [&] { session_->exportDetailStatistics(columns, path); });
}

}  // namespace qm
