/*
 * Connects the operator's commands to BackgroundWork. Exports, document building and the count
 * check each hand a lambda with their titles and progress texts to BackgroundWork::run and pass
 * its success on as a bool or an optional. RefusedWhileWorking is the gate in front of the
 * commands: it tells from the running work whether an action may go ahead. ShowNotice puts a
 * passing message over a window without taking focus or clicks.
 */
#include "app/background_commands.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <iterator>

#include "app/operator_console.h"
#include "db/background_task.h"
#include "documents/document_file.h"
#include "documents/docx_writer.h"
#include "ui/background_work.h"

namespace qm {

QString CountsCorrectedText(int candidates) {
  return QStringLiteral("计数已核对：%1 名候选人存储的票数与选票明细不符，已按选票明细更正。")
      .arg(candidates);
}

void ShowNotice(QWidget* over, const QString& text) {
  auto* label = new QLabel(text, over);
  label->setObjectName(QString::fromLatin1(kNoticeName));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setFocusPolicy(Qt::NoFocus);
  label->setStyleSheet(QStringLiteral(
      "QLabel { background: #fff4c0; color: #202020; border: 1px solid #a08000; padding: 6px; }"));
  QFont f = label->font();
  // pointSize() is -1 for a font sized in pixels; the maximum then gives 14. The font has to be
  // set before adjustSize, which measures the text.
  f.setPointSize(std::max(f.pointSize(), 14));
  label->setFont(f);
  label->adjustSize();
  label->move(12, 12);
  label->show();
  label->raise();
  // The label is the timer's context object, so if its parent window deletes it within the 20
  // seconds, the timer does nothing.
  QTimer::singleShot(20000, label, &QObject::deleteLater);
}

bool RunExportInBackground(QWidget* window, const std::function<void()>& exportFile) {
  return BackgroundWork::run(window,
                             {QStringLiteral("导出"), QStringLiteral("正在导出……"),
                              QStringLiteral("已写 %1 / %2 行"), false},
                             exportFile);
}

// The path is assigned as the last step, so it keeps its old value when building, a checkpoint or
// saving throws. It must not be null. The lambda works on the caller's arguments by reference.
bool BuildDocumentInBackground(QWidget* window, const DocumentJob& build, const QString& folder,
                               const QString& stem, QString* path) {
  return BackgroundWork::run(
      window, {QStringLiteral("生成文档"), QStringLiteral("正在生成文档……"), QString(), false},
      [&] {
        DocxWriter doc;
        TaskCheckpoint(0, 3);
        build(doc);
        TaskCheckpoint(1, 3);
        const QByteArray bytes = doc.toDocx();
        // The last moment to stop: the file is stored whole or not at all.
        TaskCheckpoint(2, 3);
        *path = SaveNewDocument(bytes, folder, stem, QStringLiteral("docx"),
                                QDateTime::currentDateTime());
      });
}

// A false from run gives nullopt even if check had already stored a result, so the caller sees a
// count only from work that ended well.
std::optional<CountCheck> CheckCountsInBackground(QWidget* window, const CountCheckJob& check) {
  std::optional<CountCheck> result;
  if (!BackgroundWork::run(window,
                           {kCountCheckTitle, QStringLiteral("正在核对……"),
                            QStringLiteral("已核对 %1 / %2 张选票"), false},
                           [&] { result = check(); }))
    return std::nullopt;
  return result;
}

// Returns true after showing one message, and the caller must then drop the command; false means
// nothing was shown. The count of stored ballots is tested first and has its own message. An
// action outside that first list still goes through the general test below.
bool RefusedWhileWorking(OperatorConsole& w, QAction* a) {
  if (w.session().countingStoredBallots()) {
    // The count of the stored ballots at start-up: nothing may change them
    // or the list before it has ended.
    const QAction* const changing[] = {
        w.startRunAction,       w.addCandidateAction,  w.addWriteInAction, w.clearCountsAction,
        w.undoLastBallotAction, w.endRunAction,        w.confirmAction,    w.mergeStationAction,
        w.mergeRecordsAction,   w.editCandidatesAction};
    if (std::find(std::begin(changing), std::end(changing), a) != std::end(changing)) {
      w.prompter().message(kCountingStoredBallots);
      return true;
    }
  }
  if (!BackgroundWork::busy()) return false;
  // Work of their own, or a dialog that starts some.
  const QAction* const starting[] = {w.exportSummaryByNumberAction, w.exportSummaryByVotesAction,
                                     w.exportBallotDetailsAction,   w.exportDetailStatisticsAction,
                                     w.reportByNumberAction,        w.reportByVotesAction,
                                     w.makeBallotPaperAction,       w.mergeStationAction,
                                     w.mergeRecordsAction,          w.checkCountsAction,
                                     w.editCandidatesAction};
  // They change the ballots or the list.
  const QAction* const changing[] = {
      w.startRunAction,       w.addCandidateAction, w.addWriteInAction, w.clearCountsAction,
      w.undoLastBallotAction, w.endRunAction,       w.confirmAction};
  // Actions that start work are refused during any background work, the others only while that
  // work changes the election. So with work that leaves the election alone, checkCountsAction is
  // refused but confirmAction passes.
  bool refused = std::find(std::begin(starting), std::end(starting), a) != std::end(starting);
  if (BackgroundWork::changingElection())
    refused =
        refused || std::find(std::begin(changing), std::end(changing), a) != std::end(changing);
  if (refused) w.prompter().message(BackgroundWork::busyText());
  return refused;
}

}  // namespace qm
