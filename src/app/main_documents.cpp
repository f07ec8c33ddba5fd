// The counting report and the ballot paper: built as .docx files in the
// documents folder of the program folder and opened in the desktop's word
// processor.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "app/main_window.h"
#include "display/results_chart.h"
#include "documents/ballot_paper.h"
#include "documents/document_file.h"
#include "documents/docx_writer.h"
#include "documents/report.h"

namespace qm {

namespace {

const QString kDocumentsFolder = QStringLiteral("文档");
const QString kWordFailed = QStringLiteral("Word连接失败");

// Stores the document under a new name and opens it. A document that cannot
// be stored is the one failure the operator sees as a failed link; when no
// program opens the file, the operator is told where it is.
void ShowDocument(MainWindow& w, const DocxWriter& doc, const QString& stem) {
  const QString folder = QDir(w.programDir()).filePath(kDocumentsFolder);
  const QString path = SaveNewDocument(doc.toDocx(), folder, stem, QStringLiteral("docx"),
                                       QDateTime::currentDateTime());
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
  DocxWriter doc;
  session_->buildReport(doc, resultsChart->titleText(), tag == 0 ? 0 : 1, QDate::currentDate());
  ShowDocument(*this, doc, kReportName);
}

void MainWindow::makeBallotPaper() {
  DocxWriter doc;
  session_->buildBallotPaper(doc, resultsChart->titleText());
  ShowDocument(*this, doc, kBallotPaperName);
}

}  // namespace qm
