/*
 * Grabs a source widget, scales the grab to fit and keeps it as a pixmap, which painting only
 * draws. Requests and resizes start a single-shot timer whose timeout takes the picture.
 */
#include "display/projector_miniature.h"

#include <QPainter>

namespace qm {

ProjectorMiniature::ProjectorMiniature(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("projectorMiniature"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(40);
  connect(&refreshTimer_, &QTimer::timeout, this, &ProjectorMiniature::refresh);
}

void ProjectorMiniature::setSource(QWidget* source) {
  source_ = source;
  refreshSoon();
}

void ProjectorMiniature::refreshSoon() {
  // A running timer is left alone, so steady changes cannot keep postponing the picture.
  if (!refreshTimer_.isActive()) refreshTimer_.start();
}

void ProjectorMiniature::refresh() {
  refreshTimer_.stop();
  // A request met while hidden is dropped, and the last picture stays.
  if (!source_ || !isVisible() || source_->size().isEmpty()) return;
  // Rendered at the size it is shown: a full-size picture of a large
  // screen would cost more than the drawing of the chart itself.
  const QRect r = pictureRect();
  if (r.isEmpty()) return;
  const QPixmap full = source_->grab();
  picture_ = full.scaled(r.size() * devicePixelRatioF(), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  // At ratio 1.5 a 300×200 rectangle holds 450×300 pixels; without this they would be drawn
  // 450×300 large.
  picture_.setDevicePixelRatio(devicePixelRatioF());
  update();
}

QRect ProjectorMiniature::pictureRect() const {
  if (!source_ || source_->width() <= 0 || source_->height() <= 0) return {};
  const QSize fitted = source_->size().scaled(size(), Qt::KeepAspectRatio);
  // A 1920×1080 source in a 400×300 widget gives 400×225 at (0, 37).
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

double ProjectorMiniature::scale() const {
  if (!source_ || source_->width() <= 0) return 1.0;
  return double(pictureRect().width()) / source_->width();
}

void ProjectorMiniature::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // WA_OpaquePaintEvent stops Qt from erasing first, so the whole widget must be filled.
  p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
  if (!picture_.isNull()) p.drawPixmap(pictureRect().topLeft(), picture_);
}

void ProjectorMiniature::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  refreshSoon();
}

}  // namespace qm
