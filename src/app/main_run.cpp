#include "app/main_window.h"
#include "display/chart_widget.h"
#include "display/mark_button.h"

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
  QString error;
  if (!election_->CreateDetailTable(&error)) {
    prompter_.message(error);
    return;
  }
  election_->ZeroCandidateCounts();
  reloadCandidates();
  election_->SetCounters({});
  showTotals();
  settings_->write(keys::Zcjs, false);
  state_.runEnded = false;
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
  buttonRebuildTimer.start();
  addCandidateAction->setEnabled(true);
  addWriteInAction->setEnabled(true);
  editCandidatesAction->setEnabled(false);
  confirmButton->show();
  startRunAction->setVisible(false);
  editCandidatesAction->setVisible(false);
  clearCountsAction->setVisible(false);
  endRunAction->setVisible(true);
}

void MainWindow::endRun() {
  if (prompter_.ask(QStringLiteral("您确定唱票结束?(结束后将不能继续唱票，除非将现有唱票信息清空)"),
                    QStringLiteral("提示"), Prompter::Icon::Information, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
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
