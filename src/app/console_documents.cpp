// The counting report and the ballot paper: built as .docx files in the
// documents folder of the program folder and opened in the desktop's word
// processor.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "app/background_commands.h"
#include "app/operator_console.h"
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
void ShowDocument(QWidget& w, Prompter& prompter, const QString& programDir,
                  const DocumentJob& build, const QString& stem) {
  const QString folder = QDir(programDir).filePath(kDocumentsFolder);
  QString path;
  if (!BuildDocumentInBackground(&w, build, folder, stem, &path)) {
    prompter.message(kDocumentCancelled);
    return;
  }
  if (path.isEmpty()) {
    prompter.error(kWordFailed);
    return;
  }
  if (!prompter.openExternally(path)) {
    prompter.showSavedFile(
        QStringLiteral("文档已保存为：%1").arg(QDir::toNativeSeparators(path)),
        QFileInfo(path).absolutePath());
    return;
  }
  w.showMinimized();
}

}  // namespace

void OperatorConsole::makeReport(int tag) {
  ShowDocument(
      *this, prompter_, programDir_,
      ReportJob(*session_, resultsChart->titleText(), tag == 0 ? 0 : 1, QDate::currentDate()),
      kReportName);
}

void OperatorConsole::makeBallotPaper() {
  ShowDocument(*this, prompter_, programDir_, BallotPaperJob(*session_, resultsChart->titleText()), kBallotPaperName);
}

}  // namespace qm
