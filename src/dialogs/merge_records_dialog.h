#pragma once

#include <QDialog>
#include <vector>

#include "merge/merge.h"
#include "session/counting_session.h"
#include "ui/prompter.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qm {

inline const QString kNoMergedStations = QStringLiteral("本站还没有合并过其他计票点的选票。");
inline const QString kWithdrawCancelled = QStringLiteral("撤回已取消，选票没有改动。");
inline const QString kWithdrawStationButton = QStringLiteral("撤回该计票点的选票");

// The merge's long parts on a worker, with progress in window: the chart
// keeps painting, and the commands that change the ballots wait. A dialog
// given as holdDialog stays open and still while its merge runs.
CountingSession::MergeRunner MergeOnWorker(QWidget* window, QWidget* holdDialog = nullptr);

// 合并记录: the stations whose ballots are counted here (file, time, ballots
// now counted from each); the operator may withdraw one station's ballots
// after a question. The withdrawal goes through the session, and every view
// of it follows the counts.
class MergeRecordsDialog : public QDialog {
  Q_OBJECT
 public:
  MergeRecordsDialog(CountingSession& session, Prompter& prompter, QWidget* parent);

  QTableWidget* table = nullptr;
  QPushButton* withdrawButton = nullptr;
  QLabel* emptyLabel = nullptr;

 private:
  void reload();
  void withdrawSelected();

  CountingSession& session_;
  Prompter& prompter_;
  std::vector<MergedStation> stations_;
};

}  // namespace qm
