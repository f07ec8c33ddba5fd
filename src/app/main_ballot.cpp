#include "app/main_window.h"
#include "display/mark_button.h"
#include "settings/election_facts.h"
#include "tally/run_checks.h"

#include <QProgressDialog>
#include <memory>

namespace qm {

namespace {

// Runs one store; when it fails nothing of it is stored (one transaction),
// so the operator is told plainly and confirms the same marks again later.
// False when it failed or was cancelled.
bool StoreOrExplain(Prompter& prompter, const std::function<bool()>& store) {
  try {
    return store();
  } catch (const DbError& e) {
    prompter.error(QStringLiteral("这张选票没有保存：%1\n\n标记保持不变。请排除故障后再次确认。")
                       .arg(ExplainEngineError(e.message())));
    return false;
  }
}

}  // namespace

std::vector<int> MainWindow::currentMarks() const {
  std::vector<int> marks;
  marks.reserve(markButtons.size());
  for (MarkButton* b : markButtons) marks.push_back(b->mark);
  return marks;
}

Prompter::Answer MainWindow::askAboutBallot(const QString& text, Prompter::Buttons buttons,
                                            Prompter::Answer defaultAnswer) {
  // While the question is open no timer may rebuild the buttons: the
  // ballot stored afterwards is the one the operator saw.
  askingAboutBallot_ = true;
  const Prompter::Answer a =
      prompter_.ask(text, QStringLiteral("提示"), Prompter::Icon::Warning, buttons, defaultAnswer);
  askingAboutBallot_ = false;
  return a;
}

void MainWindow::confirmBallot(bool batch) {
  // Confirming depends on the run being open, never on what is shown.
  if (!runOpen() || storing_) return;
  int n = 1;
  if (batch) {
    askingAboutBallot_ = true;
    const std::optional<QString> answer = prompter_.input(
        QStringLiteral("请输入批量数量"), QStringLiteral("请输入相同选票的张数："), QString());
    askingAboutBallot_ = false;
    const std::optional<int> parsed = answer ? ParseBatchCount(*answer) : std::nullopt;
    if (!parsed) {
      prompter_.error(
          QStringLiteral("“%1”不是有效的整数。").arg(answer.value_or(QString()).trimmed()));
      return;
    }
    if (*parsed <= 0) {
      prompter_.error(kBatchNotPositive);
      return;
    }
    n = *parsed;
    // Once the ballots issued are known, the question about going beyond
    // them below stands for a mistyped batch; until then the plain limit.
    if (!ReadElectionFacts(*settings_).ballotsIssued && BatchNeedsQuestion(n, std::nullopt) &&
        askAboutBallot(BatchQuestionText(n), Prompter::Buttons::YesNo, Prompter::Answer::No) !=
            Prompter::Answer::Yes) {
      return;
    }
  }
  askingAboutBallot_ = true;
  const bool beyondIssuedAccepted = confirmBeyondIssued(n);
  askingAboutBallot_ = false;
  if (!beyondIssuedAccepted) return;
  const std::vector<int> marks = currentMarks();
  const BallotType type = ClassifyBallot(CountYes(marks), state_.seats);
  if (type == BallotType::Abstained &&
      askAboutBallot(kAskAbstained, Prompter::Buttons::OkCancel, Prompter::Answer::Ok) !=
          Prompter::Answer::Ok) {
    return;
  }
  if (type == BallotType::Invalid && askAboutBallot(kAskInvalid, Prompter::Buttons::OkCancel,
                                                    Prompter::Answer::Ok) != Prompter::Answer::Ok) {
    return;
  }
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
  storing_ = true;
  const bool stored = StoreOrExplain(prompter_, [&] {
    return election_->StoreBallots(type, type == BallotType::Abstained ? std::vector<int>{} : marks,
                                   n, progress);
  });
  storing_ = false;
  progressDialog.reset();
  if (!stored) return;
  // The ballot is stored (its commit has returned): now the screen follows.
  reloadCandidates();
  CountBallots();
  showTotals();
  ResetMarks();
  ShowLastBallotNo();
  confirmButton->setChecked(false);
}

void MainWindow::InsertBallot(BallotType type, int n) {
  // Stores the n rows and the recount they cause in one transaction.
  election_->StoreBallots(type, currentMarks(), n);
}

void MainWindow::CountBallots() {
  election_->CountBallots();
  showTotals();
}

void MainWindow::showTotals() {
  const BallotCounters& c = election_->Counters();
  validCountLabel->setText(ValidLabelText(c.valid));
  invalidCountLabel->setText(InvalidLabelText(c.invalid));
  abstainedCountLabel->setText(AbstainedLabelText(c.abstained));
  totalCountLabel->setText(TotalLabelText(c.total));
  // The labels keep their places and size themselves to their texts.
  for (QLabel* l : {validCountLabel, invalidCountLabel, abstainedCountLabel, totalCountLabel})
    l->adjustSize();
  refreshElected();
}

void MainWindow::ShowLastBallotNo() {
  if (!state_.showBallotNumber) return;
  lastBallotLabel->setText(LastBallotLabelText(election_->LastBallotNo()));
  lastBallotLabel->adjustSize();
}

void MainWindow::RecountCandidates() {
  election_->RecountCandidates();
  reloadCandidates();
}

}  // namespace qm
