#pragma once

#include <QDialog>

class QLabel;

namespace qm {

// The about box: the program's title with its version, a picture, "关 闭".
class Tfrm_about : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm_about(QWidget* parent = nullptr);
  QLabel* P_info = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace qm
