/*
 * Provides two colour samples that react to a double-click and a file-name row with a browse
 * button. ColorPanel fills itself with its colour, while ColorLabel uses it for its text; both
 * keep the stored integer and convert it only for display. None of the widgets opens a dialog:
 * they emit a signal, and the owner picks the value and sets it back.
 */
#include "settings/color_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "settings/colors.h"

namespace qm {

// --- ColorPanel -------------------------------------------------------------

ColorPanel::ColorPanel(const QString& caption, QWidget* parent)
    : QFrame(parent), caption_(caption) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setLineWidth(1);
}

// Emits nothing; update() only queues a repaint, which reads the new value.
void ColorPanel::setColorValue(int v) {
  value_ = v;
  update();
}

QColor ColorPanel::color() const {
  return ColorFromInt(value_);
}

// At least 72 wide: a 40-pixel caption gives max(72, 64) = 72, a 60-pixel one gives 84.
QSize ColorPanel::sizeHint() const {
  const QFontMetrics fm(font());
  return {std::max(72, fm.horizontalAdvance(caption_) + 24), fm.height() + 14};
}

void ColorPanel::paintEvent(QPaintEvent* e) {
  {
    QPainter p(this);
    const QColor c = color();
    p.fillRect(contentsRect(), c);
    // Caption in black or white, whichever reads on the colour.
    p.setPen(c.lightness() > 140 ? Qt::black : Qt::white);
    p.drawText(contentsRect(), Qt::AlignCenter, caption_);
  }
  // The inner block has already ended p, because QFrame paints with a painter of its own and a
  // widget takes one at a time.
  QFrame::paintEvent(e);
}

void ColorPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  Q_EMIT doubleClicked();
}

// --- ColorLabel -------------------------------------------------------------

ColorLabel::ColorLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setToolTip(QStringLiteral("双击修改颜色"));
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setMinimumHeight(fontMetrics().height() + 10);
  // Without this the white Window colour set below would not be painted behind the text.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void ColorLabel::setColorValue(int v) {
  // The integer is kept beside the palette, since a system colour cannot be recovered from the
  // resolved text colour.
  value_ = v;
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, ColorFromInt(v));
  setPalette(pal);
}

void ColorLabel::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  Q_EMIT doubleClicked();
}

// --- FileNameEdit -----------------------------------------------------------

FileNameEdit::FileNameEdit(QWidget* parent) : QWidget(parent) {
  edit = new QLineEdit(this);
  browse = new QToolButton(this);
  browse->setText(QStringLiteral("…"));
  browse->setToolTip(QStringLiteral("浏览"));
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  lay->addWidget(edit, 1);
  lay->addWidget(browse);
  connect(browse, &QToolButton::clicked, this, &FileNameEdit::browseClicked);
}

QString FileNameEdit::fileName() const {
  return edit->text();
}
void FileNameEdit::setFileName(const QString& f) {
  edit->setText(f);
}

}  // namespace qm
