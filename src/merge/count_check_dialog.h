#pragma once

#include <QDialog>

#include "merge/count_check.h"
#include "ui/prompter.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qm {

inline const QString kCountCheckSaveButton = QStringLiteral("保存为Excel文件");

// The result of 核对: the ballots that differ with their marks side by side,
// and every candidate's counts on both sides; it can be saved as a
// spreadsheet.
class CountCheckDialog : public QDialog {
  Q_OBJECT
 public:
  CountCheckDialog(CountCheck check, Prompter& prompter, QWidget* parent);

  QLabel* summaryLabel = nullptr;
  QTableWidget* ballotTable = nullptr;
  QTableWidget* candidateTable = nullptr;
  QPushButton* saveButton = nullptr;

 private:
  void save();

  CountCheck check_;
  Prompter& prompter_;
};

}  // namespace qm
