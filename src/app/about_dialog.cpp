/*
 * Builds the fixed-size about box: a picture painted in code sits beside the bold title, above a
 * button that accepts the dialog. Key events that reach the dialog itself are swallowed, so
 * closing is left to the button and the title bar.
 */
#include "app/about_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {
// The program's emblem: a ballot box with a green ring on the slip.
QPixmap Emblem() {
  QPixmap pixmap(96, 96);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xC0, 0x1C, 0x28));
  p.setPen(Qt::NoPen);
  // Painting order matters: the slip overlaps the box from y 40 to 52 and must come after it, and
  // the dark bar drawn last covers the slip at y 40 to 45, so it seems to stand in a slot.
  p.drawRoundedRect(QRectF(10, 40, 76, 48), 6, 6);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
  p.drawRect(QRectF(30, 8, 36, 44));
  p.setPen(QPen(QColor(0x1E, 0x9E, 0x3A), 4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(48, 28), 10, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x80, 0x10, 0x18));
  p.drawRect(QRectF(24, 40, 48, 5));
  return pixmap;
}
}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("关于"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto* picture = new QLabel(this);
  picture->setPixmap(Emblem());
  infoLabel = new QLabel(QStringLiteral("启明选举计票工具 0.9"), this);
  infoLabel->setObjectName(QStringLiteral("infoLabel"));
  QFont f = infoLabel->font();
  f.setPointSize(20);
  f.setBold(true);
  infoLabel->setFont(f);
  auto* close = new QPushButton(QStringLiteral("关 闭"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addSpacing(16);
  top->addWidget(infoLabel);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(24, 24, 24, 16);
  lay->addLayout(top);
  lay->addSpacing(12);
  lay->addWidget(close, 0, Qt::AlignHCenter);
  // Must come last, since the size hint depends on the widgets and margins already in the layout.
  setFixedSize(sizeHint());
}

void AboutDialog::keyPressEvent(QKeyEvent* e) {
  // The base class is not called, so its handling of Escape and Enter does not run.
  e->accept();
}

}  // namespace qm
