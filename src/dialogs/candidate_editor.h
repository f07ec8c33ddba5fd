#pragma once

#include <QDialog>
#include <QTableView>

class QLabel;
class QToolButton;

namespace qm {

class CandidateTableModel;
class CountingSession;
class Prompter;

// The editor's grid; a cell being edited can be ended from outside, so that
// the navigator's buttons act on what was typed.
class CandidateGrid : public QTableView {
 public:
  using QTableView::QTableView;
  void commitEdit();
};

// The candidate list editor: a grid on the candidate table with a record
// navigator, and buttons to clear, renumber and import the list. Every change
// goes through the counting session at once, so the chart behind follows it;
// the editor keeps no state of its own.
class CandidateEditor : public QDialog {
  Q_OBJECT
 public:
  CandidateEditor(CountingSession& session, Prompter& prompter, QWidget* parent);
  ~CandidateEditor() override;

  CandidateGrid* grid = nullptr;
  CandidateTableModel* candidateModel = nullptr;
  QWidget* navigator = nullptr;
  QToolButton* insertButton = nullptr;
  QToolButton* deleteButton = nullptr;
  QToolButton* editButton = nullptr;
  QToolButton* postButton = nullptr;
  QToolButton* cancelButton = nullptr;
  QToolButton* refreshButton = nullptr;
  QToolButton* clearButton = nullptr;
  QToolButton* renumberButton = nullptr;
  QToolButton* importButton = nullptr;
  QLabel* hintLabel = nullptr;

  // The buttons' handlers; errors of the database reach the error box.
  void clearList();
  void renumber();
  void importFromText();

  // Navigator buttons.
  void navInsert();
  void navDelete();
  void navEdit();
  void navPost();
  void navCancel();
  void navRefresh();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Ends an open cell editor and posts the edited row; false when the
  // database refused it.
  bool postPending();
  void updateNavigator();

  CountingSession& session_;
  Prompter& prompter_;
};

}  // namespace qm
