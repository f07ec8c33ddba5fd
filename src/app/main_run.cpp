#include "app/main_window.h"
#include "display/results_chart.h"
#include "display/mark_button.h"
#include "tally/run_checks.h"

namespace qm {

void MainWindow::startRun() {
  if (state_.seats == 0) {
    prompter_.message(QStringLiteral("请先设置有效票标准！"));
    return;
  }
  if (election_->db().scalarInt(QStringLiteral("select min(id) as m from abc;")) == 0) {
    prompter_.message(QStringLiteral("候选人编号有误，请在编辑界面进行排序！"));
    return;
  }
  if (resultsChart->page() != 1) {
    prompter_.message(QStringLiteral("请先切回柱状图第一页！"));
    return;
  }
  // Names that cannot be columns of the ballot table are named before
  // anything is changed.
  const QStringList problems = CandidateNameProblems(election_->Candidates());
  if (!problems.isEmpty()) {
    prompter_.message(kCreateDetailFailed + QLatin1Char('\n') + problems.join(QLatin1Char('\n')));
    return;
  }
  // The ballots of the last election go only when the operator says so.
  if (election_->TableExists(QStringLiteral("detail"))) {
    const int ballots = election_->db().scalarInt(QStringLiteral("select count(*) from detail"));
    if (ballots > 0 && prompter_.ask(AskDiscardBallotsText(ballots), QStringLiteral("提示"),
                                     Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                                     Prompter::Answer::No) != Prompter::Answer::Yes) {
      return;
    }
  }
  // The run flag is written before the ballot table is dropped: a settings
  // file that cannot be written stops the start with nothing lost.
  try {
    settings_->write(keys::Zcjs, false);
  } catch (const SettingsWriteError& e) {
    prompter_.error(
        QStringLiteral("无法写入设置文件，唱票没有开始，现有选票保持不变。\n%1").arg(e.message()));
    return;
  }
  QString error;
  if (!election_->CreateDetailTable(&error)) {
    // No run was opened: the file says so again.
    guard([this] { settings_->write(keys::Zcjs, true); });
    prompter_.message(error);
    return;
  }
  election_->ZeroCandidateCounts();
  reloadCandidates();
  election_->SetCounters({});
  showTotals();
  state_.runEnded = false;
  ShowOpenRun();
}

void MainWindow::ShowOpenRun() {
  runStarted_ = true;
  seatsLabel->setText(SeatsStandardLabelText(state_.seats));
  seatsLabel->adjustSize();
  addCandidateAction->setEnabled(true);
  addWriteInAction->setEnabled(true);
  editCandidatesAction->setEnabled(false);
  editCandidatesAction->setVisible(false);
  confirmButton->show();
  startRunAction->setVisible(false);
  clearCountsAction->setVisible(false);
  settingsAction->setEnabled(false);
  endRunAction->setVisible(true);
  undoLastBallotAction->setVisible(true);
  buttonRebuildTimer.start();
}

void MainWindow::ResumeRun() {
  prompter_.message(QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!"));
  // The same run goes on: the commands of a started run, and the info row
  // as the last ballot left it.
  ShowOpenRun();
  if (election_->TableExists(QStringLiteral("detail"))) ShowLastBallotNo();
}

void MainWindow::endRun() {
  if (prompter_.ask(QStringLiteral("您确定唱票结束?(结束后将不能继续唱票，除非将现有唱票信息清空)"),
                    QStringLiteral("提示"), Prompter::Icon::Information, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  // Stored at once, so that nothing that rereads the settings file (the
  // settings dialog, the next start) can open the ended run again.
  try {
    settings_->write(keys::Zcjs, true);
  } catch (const SettingsWriteError& e) {
    prompter_.error(
        QStringLiteral("无法写入设置文件，唱票没有结束，可以继续唱票。\n%1").arg(e.message()));
    return;
  }
  buttonRebuildTimer.stop();
  for (QAction* a : {startRunAction, addCandidateAction, addWriteInAction, clearCountsAction,
                     editCandidatesAction, undoLastBallotAction, endRunAction})
    a->setVisible(false);
  candidatesMenu->menuAction()->setVisible(false);
  confirmButton->hide();
  exportMenu->menuAction()->setVisible(true);
  closeAction->setVisible(true);
  for (MarkButton* b : markButtons) b->hide();
  state_.runEnded = true;
  runStarted_ = false;
  bottomPanelHeight_ = infoRow->height();
  PlaceBottomPanel();
}

void MainWindow::clearCounts() {
  if (prompter_.ask(QStringLiteral("清空所有候选人选票及明细？"), QStringLiteral("提示"),
                    Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  election_->ClearCounts();
  reloadCandidates();
  showTotals();
}

void MainWindow::undoLastBallot() {
  election_->UndoLastBallot();
  reloadCandidates();
  CountBallots();
}

}  // namespace qm
