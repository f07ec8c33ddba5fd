#include "app/main_window.h"
#include "display/mark_button.h"

namespace qm {

namespace {

// Runs one store; when it fails nothing of it is stored (one transaction),
// so the operator is told plainly and confirms the same marks again later.
bool StoreOrExplain(Prompter& prompter, const std::function<void()>& store) {
  try {
    store();
    return true;
  } catch (const DbError& e) {
    prompter.error(
        QStringLiteral(
            "这张选票没有保存：%1\n\n标记保持不变。请排除故障（如磁盘已满或文件只读）后再次确认。")
            .arg(e.message()));
    return false;
  }
}

}  // namespace

void MainWindow::confirmBallot() {
  const auto Store = [this](const std::function<void()>& f) {
    return StoreOrExplain(prompter_, f);
  };
  // Confirming acts only while a counting run is open.
  if (!confirmButton->isVisibleTo(this)) return;
  int n = 1;
  if (ctrlDown && ctrlDown()) {
    const std::optional<QString> answer = prompter_.input(
        QStringLiteral("请输入批量数量"), QStringLiteral("请输入相同选票的张数："), QString());
    const std::optional<int> parsed = answer ? ParseBatchCount(*answer) : std::nullopt;
    if (!parsed) {
      prompter_.error(
          QStringLiteral("“%1”不是有效的整数。").arg(answer.value_or(QString()).trimmed()));
      return;
    }
    n = *parsed;
  }
  if (!confirmBeyondIssued(n)) return;
  std::vector<int> marks;
  marks.reserve(markButtons.size());
  for (MarkButton* b : markButtons) marks.push_back(b->mark);
  const BallotType type = ClassifyBallot(CountYes(marks), state_.seats);
  if (type == BallotType::Abstained) {
    if (prompter_.ask(kAskAbstained, QStringLiteral("提示"), Prompter::Icon::Warning,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Ok) != Prompter::Answer::Ok) {
      return;
    }
    if (!Store([&] { election_->StoreBallots(BallotType::Abstained, {}, n); })) return;
  } else {
    if (type == BallotType::Invalid &&
        prompter_.ask(kAskInvalid, QStringLiteral("提示"), Prompter::Icon::Warning,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Ok) != Prompter::Answer::Ok) {
      return;
    }
    if (!Store([&] { InsertBallot(type, n); })) return;
  }
  // The ballot is stored (its commit has returned): now the screen follows.
  reloadCandidates();
  CountBallots();
  showTotals();
  ResetMarks();
  ShowLastBallotNo();
  confirmButton->setChecked(false);
}

void MainWindow::InsertBallot(BallotType type, int n) {
  std::vector<int> marks;
  marks.reserve(markButtons.size());
  for (MarkButton* b : markButtons) marks.push_back(b->mark);
  // Stores the n rows and the recount they cause in one transaction.
  election_->StoreBallots(type, marks, n);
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
