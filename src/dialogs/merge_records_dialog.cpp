/*
 * Lists the stations merged into this count and takes one station's ballots back out on request.
 * The table is a copy of stations_, row for row, so the selected row is the index of the station
 * to withdraw. A withdrawal passes from the button through a question to the session, which runs
 * its long parts through the runner of MergeOnWorker, and ends in reload(), which reads the list
 * afresh.
 */
#include "dialogs/merge_records_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "dialogs/guarded.h"
#include "ui/background_work.h"

namespace qm {

// Returns a runner the session calls once per stage with the work to do. The runner keeps plain
// pointers, so both widgets must outlive it.
CountingSession::MergeRunner MergeOnWorker(QWidget* window, QWidget* holdDialog) {
  return
      [window, holdDialog](CountingSession::MergeStage stage, const std::function<void()>& work) {
        std::optional<HoldWhileWorking> hold;
        // The hold lasts until the runner returns or throws, because the optional is destroyed
        // after BackgroundWork::run ends. Without holdDialog it stays empty and no dialog is held.
        if (holdDialog) hold.emplace(holdDialog, std::vector<QWidget*>{holdDialog});
        const bool reading = stage == CountingSession::MergeStage::Reading;
        return BackgroundWork::run(
            window,
            {kMergeTitle, reading ? QStringLiteral("正在读取选票……") : QStringLiteral("正在合并……"),
             reading ? QString() : QStringLiteral("已合并 %1 / %2 张"), true},
            work);
      };
}

MergeRecordsDialog::MergeRecordsDialog(CountingSession& session, Prompter& prompter,
                                       QWidget* parent)
    : QDialog(parent), session_(session), prompter_(prompter) {
  setWindowTitle(kMergeRecordsTitle);
  table = new QTableWidget(0, 3, this);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("文件"), QStringLiteral("合并时间"), QStringLiteral("计入本站的选票")});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  emptyLabel = new QLabel(kNoMergedStations, this);

  withdrawButton = new QPushButton(kWithdrawStationButton, this);
  connect(withdrawButton, &QPushButton::clicked, this, [this] { withdrawSelected(); });
  connect(table, &QTableWidget::itemSelectionChanged, this,
          [this] { withdrawButton->setEnabled(!table->selectedItems().isEmpty()); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
  // ActionRole keeps the dialog open on a click, while the Close button has the reject role and
  // ends it through rejected.
  buttons->addButton(withdrawButton, QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(emptyLabel);
  lay->addWidget(table);
  lay->addWidget(buttons);
  resize(760, 320);
  reload();
}

void MergeRecordsDialog::reload() {
  // If the read throws, the assignment never happens, and the table is filled again from the
  // previous list.
  RunGuarded(prompter_, [this] { stations_ = session_.mergedStations(); });
  table->setRowCount(int(stations_.size()));
  for (int r = 0; r < int(stations_.size()); ++r) {
    const MergedStation& s = stations_[size_t(r)];
    auto* ballots = new QTableWidgetItem(QString::number(s.ballots));
    ballots->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(r, 0, new QTableWidgetItem(s.file.isEmpty() ? kUnrecordedFileName : s.file));
    table->setItem(r, 1, new QTableWidgetItem(s.mergedAt));
    table->setItem(r, 2, ballots);
  }
  emptyLabel->setVisible(stations_.empty());
  table->setVisible(!stations_.empty());
  if (!stations_.empty()) table->selectRow(0);
  // Set by hand as well, since itemSelectionChanged is not emitted when the selection stays as it
  // was, as on a first load with no stations.
  withdrawButton->setEnabled(!table->selectedItems().isEmpty());
}

void MergeRecordsDialog::withdrawSelected() {
  const int row = table->currentRow();
  // The current row can outlive the selection in Qt, so both are checked.
  if (row < 0 || row >= int(stations_.size()) || table->selectedItems().isEmpty()) return;
  const MergedStation station = stations_[size_t(row)];
  if (prompter_.ask(WithdrawStationQuestion(station), QStringLiteral("提示"),
                    Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  RunGuarded(prompter_, [&] {
    // The dialog stays open and still while the withdrawal runs.
    const int removed = session_.withdrawStation(station, MergeOnWorker(parentWidget(), this));
    // A negative result means cancelled; zero is still a finished withdrawal.
    prompter_.message(removed < 0 ? kWithdrawCancelled : WithdrawnStationText(removed));
  });
  // Runs after a cancel or an error too, so the table shows what the session now reports.
  reload();
}

}  // namespace qm
