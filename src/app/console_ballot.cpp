#include <QProgressDialog>
#include <QScopedValueRollback>
#include <memory>

#include "app/operator_console.h"
#include "display/mark_button.h"

namespace qm {

bool OperatorConsole::askAboutBallot(const Question& q) {
  // While the question is open no timer may rebuild the buttons: the
  // ballot stored afterwards is the one the operator saw.
  QScopedValueRollback<bool> asking(askingAboutBallot_, true);
  using Answer = Prompter::Answer;
  const Answer accept = q.okCancel ? Answer::Ok : Answer::Yes;
  const Answer refuse = q.okCancel ? Answer::Cancel : Answer::No;
  return prompter_.ask(q.text, QStringLiteral("提示"), Prompter::Icon::Warning,
                       q.okCancel ? Prompter::Buttons::OkCancel : Prompter::Buttons::YesNo,
                       q.defaultAccept ? accept : refuse) == accept;
}

void OperatorConsole::confirmBallot(bool batch) {
  const std::optional<BallotConfirmation> possible = session_->prepareConfirmation(1);
  if (!possible) return;
  if (possible->refusal) {
    prompter_.message(possible->refusal.text);
    return;
  }
  int n = 1;
  if (batch) {
    std::optional<QString> answer;
    {
      QScopedValueRollback<bool> asking(askingAboutBallot_, true);
      answer = prompter_.input(QStringLiteral("请输入批量数量"),
                               QStringLiteral("请输入相同选票的张数："), QString());
    }
    QString error;
    const std::optional<int> parsed =
        CountingSession::parseBatchCount(answer.value_or(QString()), &error);
    if (!parsed) {
      prompter_.error(error);
      return;
    }
    n = *parsed;
  }
  const std::optional<BallotConfirmation> confirmation = session_->prepareConfirmation(n);
  if (!confirmation) return;
  if (confirmation->refusal) {
    prompter_.message(confirmation->refusal.text);
    return;
  }
  for (const Question& q : confirmation->questions)
    if (!askAboutBallot(q)) return;
  // A batch that takes more than a second shows its progress and can be
  // cancelled; cancelling stores nothing.
  std::unique_ptr<QProgressDialog> progressDialog;
  const auto progress = [&](int done) {
    if (batchProgress) return batchProgress(done, n);
    if (!progressDialog) {
      progressDialog = std::make_unique<QProgressDialog>(
          QStringLiteral("正在保存%1张选票……").arg(n), QStringLiteral("取消"), 0, n, this);
      progressDialog->setWindowModality(Qt::WindowModal);
      progressDialog->setMinimumDuration(1000);
      progressDialog->setAutoClose(false);
      progressDialog->setAutoReset(false);
    }
    progressDialog->setValue(done);
    return !progressDialog->wasCanceled();
  };
  QString error;
  const bool stored = session_->storeBallots(*confirmation, progress, &error);
  progressDialog.reset();
  if (!error.isEmpty()) prompter_.error(error);
  if (stored) {
    confirmButton->setChecked(false);
    sinceStored_.start();
    // A number typed but not acted on belonged to the ballot just stored;
    // the next ballot's first digit starts a number of its own.
    typedNumber.clear();
    showTypedNumber();
  }
}

}  // namespace qm
