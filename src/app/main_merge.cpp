// Merging the ballots counted at another station, the record of the
// stations merged, and checking two counts of one stack.
#include <QApplication>
#include <optional>

#include "app/background_commands.h"
#include "app/main_window.h"
#include "db/schema.h"
#include "merge/count_check_dialog.h"
#include "merge/merge.h"
#include "merge/merge_records_dialog.h"
#include "ui/background_work.h"

namespace qm {

namespace {

Prompter::FileDialog StationFileDialog(const QString& title) {
  return {title, QStringLiteral("mdb"), kMergeFilter, QString(), QString()};
}

// The merge's long parts on a worker, with progress: the chart keeps
// painting, and the commands that change the ballots wait.
CountingSession::MergeRunner MergeOnWorker(QWidget* window, QWidget* holdDialog = nullptr) {
  // The runner keeps plain pointers to both widgets, so they must outlive every stage it runs.
  return
      [window, holdDialog](CountingSession::MergeStage stage, const std::function<void()>& work) {
        std::optional<HoldWhileWorking> hold;
        // The hold lasts until the work returns or throws, and is then released by its destructor.
        // Without a dialog it stays empty.
        if (holdDialog) hold.emplace(holdDialog, std::vector<QWidget*>{holdDialog});
        // Reading shows no running count; the merging stage fills in ballots done and total.
        const bool reading = stage == CountingSession::MergeStage::Reading;
        return BackgroundWork::run(
            window,
            {kMergeTitle, reading ? QStringLiteral("正在读取选票……") : QStringLiteral("正在合并……"),
             reading ? QString() : QStringLiteral("已合并 %1 / %2 张"), true},
            work);
      };
}

}  // namespace

void MainWindow::mergeStation() {
  const QString file = prompter().openFile(StationFileDialog(kMergeTitle));
  if (file.isEmpty()) return;
  // Joined without a separator, so one of the two parts has to bring the slash.
  const QString own = programDir() + QString::fromLatin1(kDatabaseFileName);
  const SessionMessage m = session_->mergeStation(
      own, file, [this](const Question& q) { return askAboutBallot(q); }, MergeOnWorker(this));
  // There are three outcomes: an error box, a plain message, or silence when the session returns
  // an empty message.
  if (m.isError) {
    prompter().error(m.text);
  } else if (m) {
    prompter().message(m.text);
  }
}

void MainWindow::showMergeRecords() {
  MergeRecordsDialog dialog(*this, this);
  prompter().execDialog(dialog);
}

std::vector<MergedStation> MainWindow::mergedStations() {
  return session_->mergedStations();
}

// The dialog to hold is whichever is modal at the moment of the call; with none open, nothing is
// held.
int MainWindow::withdrawStation(const MergedStation& station) {
  // The records dialog stays open and still while its withdrawal runs.
  return session_->withdrawStation(station, MergeOnWorker(this, QApplication::activeModalWidget()));
}

// Compares this station's count with another file. The quick refusals come first, the own database
// and then a failed signature check, so the background job starts only for a file that passed
// both.
void MainWindow::checkCounts() {
  const QString file = prompter().openFile(StationFileDialog(kCountCheckTitle));
  if (file.isEmpty()) return;
  const QString own = programDir() + QString::fromLatin1(kDatabaseFileName);
  if (IsSameFile(own, file)) {
    prompter().message(CountCheckOwnFileText(file));
    return;
  }
  // An empty text means the file passed; otherwise it is the message to show.
  const QString problem = CheckDatabaseSignature(file);
  if (!problem.isEmpty()) {
    prompter().error(problem);
    return;
  }
  // Stays empty when the operator cancels, which keeps a cancelled check apart from a failed one,
  // reported through DbError.
  std::optional<CountCheck> check;
  try {
    // The job is made inside the try as well, so a database error while preparing it ends in the
    // same error box.
    check = CheckCountsInBackground(this, MakeCountCheckJob(*session_, file));
  } catch (const DbError& e) {
    prompter().error(e.message());
    return;
  }
  if (!check) {
    prompter().message(kCountCheckCancelled);
    return;
  }
  // The result moves into the dialog, so check must not be read after this.
  CountCheckDialog dialog(std::move(*check), prompter(), this);
  prompter().execDialog(dialog);
}

}  // namespace qm
