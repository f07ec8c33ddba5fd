#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qm {

// A live picture of another widget, scaled to fit and centred: the operator's
// screen shows what the projector shows. It is drawn again shortly after it
// is asked to, so a burst of changes costs one picture.
class ProjectorMiniature : public QWidget {
  Q_OBJECT
 public:
  explicit ProjectorMiniature(QWidget* parent = nullptr);

  void setSource(QWidget* source);
  // Takes a new picture of the source soon.
  void refreshSoon();
  // Takes it now.
  void refresh();

  // Where the source's picture stands in this widget, and its scale.
  QRect pictureRect() const;
  double scale() const;
  // The picture as last taken (for the tests).
  const QPixmap& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QPointer<QWidget> source_;
  QPixmap picture_;
  QTimer refreshTimer_;
};

}  // namespace qm
