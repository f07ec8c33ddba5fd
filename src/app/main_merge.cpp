// Merging the ballots counted at another station.
#include "app/main_window.h"
#include "db/schema.h"
#include "merge/merge.h"

namespace qm {

void MainWindow::mergeStation() {
  const QString file =
      prompter().openFile({kMergeTitle, QStringLiteral("mdb"), kMergeFilter, QString(), QString()});
  if (file.isEmpty()) return;

  // Merging the own file would count every own ballot twice.
  const QString own = programDir() + QString::fromLatin1(kDatabaseFileName);
  if (IsSameFile(own, file)) {
    prompter().message(MergeOwnFileText(file));
    return;
  }
  const QString problem = CheckDatabaseSignature(file);
  if (!problem.isEmpty()) {
    prompter().error(problem);
    return;
  }

  // A file that cannot be read at all reaches the error box through Guard.
  const DetailColumnsMatch match = MatchDetailColumns(own, file);
  if (!match.same) {
    prompter().message(kMergeIncompatible);
    return;
  }
  QStringList columns = match.own;
  columns.removeAll(QStringLiteral("id"));

  OtherStation other(file);
  int appended = 0;
  try {
    if (const auto earlier = FindEarlierMerge(election(), other, columns)) {
      const auto answer = prompter().ask(
          MergeAgainQuestion(file, earlier->ballots, earlier->mergedAt), QStringLiteral("提示"),
          Prompter::Icon::Warning, Prompter::Buttons::YesNo, Prompter::Answer::No);
      if (answer != Prompter::Answer::Yes) return;
    }
    appended = AppendStationBallots(election(), other, columns);
  } catch (const std::exception&) {
    prompter().message(kMergeFailed);
    return;
  }

  // The ballots are stored; the chart and the counters follow them.
  reloadCandidates();
  CountBallots();
  prompter().message(MergeSucceededText(appended));
}

}  // namespace qm
