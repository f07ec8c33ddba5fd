// The counting report and the ballot paper: built as .docx files in the
// documents folder of the program folder and opened in the desktop's word
// processor.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "app/background_commands.h"
#include "app/main_window.h"
#include "display/results_chart.h"
#include "documents/ballot_paper.h"
#include "documents/document_file.h"
#include "documents/docx_writer.h"
#include "documents/report.h"
#include "session/worker_jobs.h"

namespace qm {

namespace {

const QString kDocumentsFolder = QStringLiteral("文档");
const QString kWordFailed = QStringLiteral("Word连接失败");

// Stores the document under a new name and opens it. A document that cannot
// be stored is the one failure the operator sees as a failed link; when no
// program opens the file, the operator is told where it is.
// The document is built and stored on a worker (BuildDocumentInBackground);
// a cancelled one leaves no file.
void ShowDocument(MainWindow& w, const DocumentJob& build, const QString& stem) {
  const QString folder = QDir(w.programDir()).filePath(kDocumentsFolder);
  QString path;
  if (!BuildDocumentInBackground(&w, build, folder, stem, &path)) {
    w.prompter().message(kDocumentCancelled);
    return;
  }
  if (path.isEmpty()) {
    w.prompter().error(kWordFailed);
    return;
  }
  if (!w.prompter().openExternally(path)) {
    w.prompter().showSavedFile(
        QStringLiteral("文档已保存为：%1").arg(QDir::toNativeSeparators(path)),
        QFileInfo(path).absolutePath());
    return;
  }
  w.showMinimized();
}

}  // namespace

void MainWindow::makeReport(int tag) {
  ShowDocument(
      *this,
      ReportJob(*session_, resultsChart->titleText(), tag == 0 ? 0 : 1, QDate::currentDate()),
      kReportName);
}

void MainWindow::makeBallotPaper() {
  ShowDocument(*this, BallotPaperJob(*session_, resultsChart->titleText()), kBallotPaperName);
}

}  // namespace qm
