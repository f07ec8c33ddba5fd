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
  MergePlan plan;
  int appended = 0;
  try {
    plan = PlanMerge(election(), other, columns);
    switch (plan.kind) {
      case MergePlan::Kind::New:
        break;
      case MergePlan::Kind::Again: {
        const auto answer = prompter().ask(MergeAgainQuestion(file, plan.earlier, plan.mergedAt),
                                           QStringLiteral("提示"), Prompter::Icon::Warning,
                                           Prompter::Buttons::YesNo, Prompter::Answer::No);
        if (answer != Prompter::Answer::Yes) return;
        plan.mergeAgainAnyway();
        break;
      }
      case MergePlan::Kind::Grown:
        // Without the file's own identity its ballots only look like the
        // same station's: the operator knows.
        if (!plan.sureSameStation &&
            prompter().ask(MergeSameStationQuestion(file, plan.earlierFile, plan.mergedAt,
                                                    plan.earlier, plan.ballots),
                           QStringLiteral("提示"), Prompter::Icon::Warning,
                           Prompter::Buttons::YesNo,
                           Prompter::Answer::Yes) != Prompter::Answer::Yes) {
          plan.treatAsAnotherStation();
        }
        break;
      case MergePlan::Kind::Changed:
        prompter().message(MergeChangedText(file, plan.differing));
        return;
    }
    appended = AppendStationBallots(election(), other, columns, plan);
  } catch (const std::exception&) {
    prompter().message(kMergeFailed);
    return;
  }

  // The ballots are stored; the chart and the counters follow them.
  reloadCandidates();
  CountBallots();
  prompter().message(plan.kind == MergePlan::Kind::Grown ? MergeGrownText(plan.earlier, appended)
                                                         : MergeSucceededText(appended));
}

}  // namespace qm
