#include "app/main_window.h"
#include "display/chart_widget.h"
#include "display/mark_button.h"

namespace qm {

void Tfrm_main::N_StartClick() {
  if (SeatCount == 0) {
    prompter_.message(QStringLiteral("请先设置有效票标准！"));
    return;
  }
  if (election_->db().scalarInt(QStringLiteral("select min(id) as m from abc;")) == 0) {
    prompter_.message(QStringLiteral("候选人编号有误，请在编辑界面进行排序！"));
    return;
  }
  if (DBChart->page() != 1) {
    prompter_.message(QStringLiteral("请先切回柱状图第一页！"));
    return;
  }
  QString error;
  if (!election_->CreateDetailTable(&error)) {
    prompter_.message(error);
    return;
  }
  election_->ZeroCandidateCounts();
  ReloadCandidates();
  election_->SetCounters({});
  ShowTotals();
  settings_->write(keys::Zcjs, false);
  RunEnded = false;
  runStarted_ = true;
  lbl_bdy->setText(SeatsStandardLabelText(SeatCount));
  lbl_bdy->adjustSize();
  N_add1->setEnabled(true);
  N_add2->setEnabled(true);
  N_edit->setEnabled(false);
  N_edit->setVisible(false);
  btn_ok->show();
  N_Start->setVisible(false);
  N_Clear->setVisible(false);
  N_config->setEnabled(false);
  N_end->setVisible(true);
  N_cancellast->setVisible(true);
  Timer1.start();
}

void Tfrm_main::ResumeRun() {
  prompter_.message(QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!"));
  Timer1.start();
  N_add1->setEnabled(true);
  N_add2->setEnabled(true);
  N_edit->setEnabled(false);
  btn_ok->show();
  N_Start->setVisible(false);
  N_edit->setVisible(false);
  N_Clear->setVisible(false);
  N_end->setVisible(true);
}

void Tfrm_main::N_endClick() {
  if (prompter_.ask(QStringLiteral("您确定唱票结束?(结束后将不能继续唱票，除非将现有唱票信息清空)"),
                    QStringLiteral("提示"), Prompter::Icon::Information, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  for (QAction* a : {N_Start, N_add1, N_add2, N_Clear, N_edit, N_cancellast, N_end}) a->setVisible(false);
  N_hxr_nxr->menuAction()->setVisible(false);
  btn_ok->hide();
  N_exp->menuAction()->setVisible(true);
  N_close->setVisible(true);
  for (MarkButton* b : MarkButtons) b->hide();
  RunEnded = true;
  runStarted_ = false;
  pnlHeight_ = pnl_lbls->height();
  PlaceBottomPanel();
}

void Tfrm_main::N_ClearClick() {
  if (prompter_.ask(QStringLiteral("清空所有候选人选票及明细？"), QStringLiteral("提示"),
                    Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  election_->ClearCounts();
  ReloadCandidates();
  ShowTotals();
}

void Tfrm_main::N_cancellastClick() {
  election_->UndoLastBallot();
  ReloadCandidates();
  CountBallots();
}

}  // namespace qm
