#pragma once

#include <QDialog>
#include <QTableView>

class QLabel;
class QToolButton;

namespace qm {

class CandidateTableModel;
class Tfrm_main;

// The editor's grid; a cell being edited can be ended from outside, so that
// the navigator's buttons act on what was typed.
class CandidateGrid : public QTableView {
 public:
  using QTableView::QTableView;
  void commitEdit();
};

// The candidate list editor: a grid on the candidate table with a record
// navigator, and buttons to clear, renumber and import the list. Every change
// goes to the database at once; the editor keeps no state of its own.
class Tfrm_edit : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm_edit(Tfrm_main& main);
  ~Tfrm_edit() override;

  CandidateGrid* DBGrid1 = nullptr;
  CandidateTableModel* ds_ry = nullptr;
  QWidget* DBNavigator1 = nullptr;
  QToolButton* nbInsert = nullptr;
  QToolButton* nbDelete = nullptr;
  QToolButton* nbEdit = nullptr;
  QToolButton* nbPost = nullptr;
  QToolButton* nbCancel = nullptr;
  QToolButton* nbRefresh = nullptr;
  QToolButton* btn_clear = nullptr;
  QToolButton* btn_sort = nullptr;
  QToolButton* btn_imp = nullptr;
  QLabel* lbl1 = nullptr;

  // The buttons' handlers; errors of the database reach the error box.
  void btn_clearClick();
  void btn_sortClick();
  void btn_impClick();

  // Navigator buttons.
  void NavInsert();
  void NavDelete();
  void NavEdit();
  void NavPost();
  void NavCancel();
  void NavRefresh();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Ends an open cell editor and posts the edited row; false when the
  // database refused it.
  bool PostPending();
  void UpdateNavigator();

  Tfrm_main& main_;
};

}  // namespace qm
