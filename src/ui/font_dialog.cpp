/*
 * Builds a modal form for choosing a font and keeps a live sample in step with it. The constructor
 * fills the controls from the caller's choice, and choice() reads the result back from them. Only
 * the colour is held in a member, color_, since no control carries it as a value. A vertical face
 * is split into a plain family and a check box on the way in and joined again on the way out.
 * Changes to the controls end in refreshSample(), which needs the controls and the sample label to
 * exist.
 */
#include "ui/font_dialog.h"
#include "ui/vertical_face.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qm {

namespace {
// refreshSample() cuts off the first four characters for vertical writing, so the Chinese words
// must stay in front.
constexpr char kSampleText[] = "选举计票 0123456789";

// A one-pixel outline reaches one pixel past the rectangle's width and height, so 28 x 16 is drawn
// as 27 x 15 to keep the right and bottom edges inside.
QIcon Swatch(const QColor& c) {
  QPixmap pm(28, 16);
  pm.fill(c);
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return QIcon(pm);
}
}  // namespace

// The fixed names come first, whether installed or not; a machine family of the same name is
// skipped, so it keeps its early place and appears once.
QStringList FontDialog::families() {
  QStringList out;
  for (const char* name : {"宋体", "黑体", "楷体", "仿宋", "微软雅黑", "新宋体", "隶书", "幼圆"})
    out << QString::fromUtf8(name);
  for (const QString& f : QFontDatabase::families()) {
    // Vertical variants come from the 竖排 box, not from the list.
    if (IsVerticalFace(f) || QFontDatabase::isPrivateFamily(f)) continue;
    if (!out.contains(f)) out << f;
  }
  return out;
}

FontDialog::FontDialog(const Prompter::FontChoice& initial, ColorPicker pickColor, QWidget* parent)
    : QDialog(parent), pickColor_(std::move(pickColor)) {
  setWindowTitle(QStringLiteral("字体"));

  // The vertical mark must be read before the family is replaced by its horizontal form.
  QString family = initial.family;
  const bool vertical = IsVerticalFace(family);
  family = HorizontalTwin(family);
  if (family.trimmed().isEmpty()) family = QStringLiteral("宋体");

  familyBox = new QComboBox(this);
  familyBox->setObjectName(QStringLiteral("familyBox"));
  QStringList faces = families();
  // A face stored earlier stays choosable even where this machine lacks it.
  if (!faces.contains(family)) faces.prepend(family);
  familyBox->addItems(faces);
  // The index is never -1, because a missing face was just put in front.
  familyBox->setCurrentIndex(int(faces.indexOf(family)));
  familyBox->setMaxVisibleItems(20);

  sizeBox = new QSpinBox(this);
  sizeBox->setObjectName(QStringLiteral("sizeBox"));
  // The range goes before the value: a spin box starts with 0 to 99 and would cut a stored 120 to
  // 99.
  sizeBox->setRange(kMinSize, kMaxSize);
  sizeBox->setSuffix(QStringLiteral(" 磅"));
  // A size of 0 or less becomes 9, while 2 is raised to 4 and 500 lowered to 400.
  sizeBox->setValue(qBound(kMinSize, initial.pointSize > 0 ? initial.pointSize : 9, kMaxSize));

  boldBox = new QCheckBox(QStringLiteral("粗体"), this);
  boldBox->setChecked(initial.bold);
  italicBox = new QCheckBox(QStringLiteral("斜体"), this);
  italicBox->setChecked(initial.italic);
  verticalBox = new QCheckBox(QStringLiteral("竖排"), this);
  verticalBox->setToolTip(QStringLiteral("候选人姓名竖向显示（字体名前加@）"));
  verticalBox->setChecked(vertical);

  colorButton = new QPushButton(QStringLiteral("颜色..."), this);
  colorButton->setObjectName(QStringLiteral("colorButton"));

  sample = new QLabel(QString::fromUtf8(kSampleText), this);
  sample->setObjectName(QStringLiteral("sample"));
  sample->setAlignment(Qt::AlignCenter);
  sample->setFrameShape(QFrame::StyledPanel);
  sample->setMinimumSize(360, 110);
  sample->setAutoFillBackground(true);
  QPalette pal = sample->palette();
  pal.setColor(QPalette::Window, Qt::white);
  sample->setPalette(pal);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("字体："), familyBox);
  form->addRow(QStringLiteral("大小："), sizeBox);
  auto* styles = new QHBoxLayout;
  styles->addWidget(boldBox);
  styles->addWidget(italicBox);
  styles->addWidget(verticalBox);
  styles->addStretch(1);
  // Only what the caller keeps is offered: a choice that is not stored
  // would be lost without a word.
  boldBox->setVisible(initial.offerStyles);
  boldBox->setEnabled(initial.offerStyles);
  italicBox->setVisible(initial.offerStyles);
  italicBox->setEnabled(initial.offerStyles);
  // A hidden box keeps the state it was given, so choice() hands back styles that were not offered
  // unchanged.
  verticalBox->setVisible(initial.offerVertical);
  verticalBox->setEnabled(initial.offerVertical);
  if (initial.offerStyles || initial.offerVertical) {
    form->addRow(QStringLiteral("字形："), styles);
  }
  colorButton->setEnabled(initial.offerColor);
  if (initial.offerColor) {
    form->addRow(QStringLiteral("颜色："), colorButton);
  } else {
    // The button is a child of the dialog but in no layout here, so left visible it would lie over
    // the other controls.
    colorButton->hide();
  }
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addWidget(new QLabel(QStringLiteral("示例："), this));
  lay->addWidget(sample, 1);
  lay->addWidget(buttons);

  // Comes after the controls are built, since it sets the button's icon and redraws the sample. An
  // invalid colour starts as black.
  setColor(initial.color.isValid() ? initial.color : QColor(Qt::black));
  connect(colorButton, &QPushButton::clicked, this, [this] {
    if (!pickColor_) return;
    const std::optional<QColor> c = pickColor_(color_);
    // A cancelled picker returns nothing and the present colour stays.
    if (c && c->isValid()) setColor(*c);
  });
  // Connected only after the starting values are set; earlier, those signals would reach
  // refreshSample() while some controls were still null.
  connect(familyBox, &QComboBox::currentIndexChanged, this, [this] { refreshSample(); });
  connect(sizeBox, &QSpinBox::valueChanged, this, [this] { refreshSample(); });
  for (QCheckBox* b : {boldBox, italicBox, verticalBox})
    connect(b, &QCheckBox::toggled, this, [this] { refreshSample(); });
  refreshSample();
}

// The size is the one entered, not the sample's capped one. The offer flags are not carried over
// and keep their defaults.
Prompter::FontChoice FontDialog::choice() const {
  Prompter::FontChoice out;
  out.family = familyBox->currentText();
  if (verticalBox->isChecked()) out.family = VerticalFace(out.family);
  out.pointSize = sizeBox->value();
  out.color = color_;
  out.bold = boldBox->isChecked();
  out.italic = italicBox->isChecked();
  return out;
}

// The one place color_ changes, so the member, the button's swatch and the sample agree.
void FontDialog::setColor(const QColor& c) {
  color_ = c;
  colorButton->setIcon(Swatch(c));
  refreshSample();
}

// A size of 72 is shown at 48, or at 18 when vertical, where four lines must fit.
void FontDialog::refreshSample() {
  QFont f(familyBox->currentText());
  // The sample shows the size as the chart would, within what fits the box.
  f.setPointSize(qMin(sizeBox->value(), verticalBox->isChecked() ? 18 : 48));
  f.setBold(boldBox->isChecked());
  f.setItalic(italicBox->isChecked());
  sample->setFont(f);
  // Starts from the label's own palette so that the white background set in the constructor
  // survives.
  QPalette pal = sample->palette();
  pal.setColor(QPalette::WindowText, color_);
  sample->setPalette(pal);
  // Splitting at an empty string also gives an empty piece at each end, which is dropped; the four
  // characters become four lines and the digits are left out.
  QString text = QString::fromUtf8(kSampleText);
  // Vertical writing: one character a line, as the names stand on the chart.
  if (verticalBox->isChecked())
    text = QStringList(text.left(4).split(QString(), Qt::SkipEmptyParts)).join(QLatin1Char('\n'));
  sample->setText(text);
}

}  // namespace qm
