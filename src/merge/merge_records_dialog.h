#pragma once

#include <QDialog>
#include <vector>

#include "merge/merge.h"
#include "ui/prompter.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qm {

inline const QString kMergeRecordsTitle = QStringLiteral("合并记录");
inline const QString kNoMergedStations = QStringLiteral("本站还没有合并过其他计票点的选票。");
inline const QString kWithdrawCancelled = QStringLiteral("撤回已取消，选票没有改动。");
inline const QString kWithdrawStationButton = QStringLiteral("撤回该计票点的选票");

// What the dialog needs of the program: the stations merged, withdrawing
// one (the views follow the counts afterwards), the guard for database
// errors, and the prompter for its questions.
class MergeRecordsHost {
 public:
  virtual ~MergeRecordsHost() = default;
  virtual std::vector<MergedStation> mergedStations() = 0;
  // Returns the ballots removed; -1 when the operator cancelled it.
  virtual int withdrawStation(const MergedStation& station) = 0;
  virtual Prompter& prompter() = 0;
  virtual void guard(const std::function<void()>& handler) = 0;
};

// 合并记录: the stations whose ballots are counted here (file, time, ballots
// now counted from each); the operator may withdraw one station's ballots
// after a question.
class MergeRecordsDialog : public QDialog {
  Q_OBJECT
 public:
  MergeRecordsDialog(MergeRecordsHost& host, QWidget* parent);

  QTableWidget* table = nullptr;
  QPushButton* withdrawButton = nullptr;
  QLabel* emptyLabel = nullptr;

 private:
  void reload();
  void withdrawSelected();

  MergeRecordsHost& host_;
  std::vector<MergedStation> stations_;
};

}  // namespace qm
