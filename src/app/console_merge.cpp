// Merging the ballots counted at another station, the record of the
// stations merged, and checking two counts of one stack.
#include <optional>

#include "app/background_commands.h"
#include "app/operator_console.h"
#include "db/schema.h"
#include "dialogs/merge_records_dialog.h"
#include "merge/count_check_dialog.h"
#include "merge/merge.h"

namespace qm {

namespace {

// Shared by merging and count checking, which differ only in the title; the empty fourth field
// proposes no file name.
Prompter::FileDialog StationFileDialog(const QString& title) {
  return {title, QStringLiteral("mdb"), kMergeFilter, QString(), QString()};
}

}  // namespace

void OperatorConsole::mergeStation() {
  const QString file = prompter().openFile(StationFileDialog(kMergeTitle));
  if (file.isEmpty()) return;
  const QString own = programDir() + QString::fromLatin1(kDatabaseFileName);
  // Questions go through askAboutBallot, so askingAboutBallot_ is set while one is open and
  // rebuildMarkButtons only restarts its timer instead of replacing the buttons.
  const SessionMessage m = session_->mergeStation(
      own, file, [this](const Question& q) { return askAboutBallot(q); }, MergeOnWorker(this));
  // An error gets the error box and other text the plain message; an empty result shows nothing.
  if (m.isError) {
    prompter().error(m.text);
  } else if (m) {
    prompter().message(m.text);
  }
}

void OperatorConsole::showMergeRecords() {
  MergeRecordsDialog dialog(*session_, prompter(), this);
  prompter().execDialog(dialog);
}

void OperatorConsole::checkCounts() {
  const QString file = prompter().openFile(StationFileDialog(kCountCheckTitle));
  if (file.isEmpty()) return;
  const QString own = programDir() + QString::fromLatin1(kDatabaseFileName);
  // Compared by file before anything is read from it: the program's own database is no second
  // count to check against.
  if (IsSameFile(own, file)) {
    prompter().message(CountCheckOwnFileText(file));
    return;
  }
  const QString problem = CheckDatabaseSignature(file);
  if (!problem.isEmpty()) {
    prompter().error(problem);
    return;
  }
  // Declared outside the try because three outcomes are told apart: a DbError, from making the job
  // or running it, is reported and ends here, nullopt means the operator cancelled, and a value
  // goes to the dialog.
  std::optional<CountCheck> check;
  try {
    check = CheckCountsInBackground(this, MakeCountCheckJob(*session_, file));
  } catch (const DbError& e) {
    prompter().error(e.message());
    return;
  }
  if (!check) {
    prompter().message(kCountCheckCancelled);
    return;
  }
  CountCheckDialog dialog(std::move(*check), prompter(), this);
  prompter().execDialog(dialog);
}

}  // namespace qm
