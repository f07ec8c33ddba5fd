#pragma once

#include <QDialog>

class QLabel;

namespace qm {

// The about box: the program's title with its version, a picture, "关 闭".
class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  QLabel* infoLabel = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace qm
