#pragma once

#include <QDialog>
#include <optional>

#include "tally/elected.h"

class QComboBox;
class QLineEdit;

namespace qm {

class CountingSession;
class Prompter;

inline const QString kElectionFactsTitle = QStringLiteral("选举信息");

// The dialog "选举信息": delegates due and present, ballots issued, and the
// number the majority is counted from. Empty fields are unknown. OK stores
// the facts through the session (the views follow them), or says which
// entry is not a number.
class ElectionFactsDialog : public QDialog {
  Q_OBJECT
 public:
  ElectionFactsDialog(CountingSession& session, Prompter& prompter, QWidget* parent);

  // The entries as facts; nullopt after telling the operator which entry is
  // not a number 0..1000000.
  std::optional<ElectionFacts> enteredFacts();

  QLineEdit* delegatesDueEdit = nullptr;
  QLineEdit* delegatesPresentEdit = nullptr;
  QLineEdit* ballotsIssuedEdit = nullptr;
  QComboBox* baseBox = nullptr;

  void accept() override;

 private:
  CountingSession& session_;
  Prompter& prompter_;
};

}  // namespace qm
