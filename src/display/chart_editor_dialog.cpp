/*
 * Builds a tabbed editor whose controls work directly on the chart's look. Each editing control
 * registers a refresher that copies one part of the look into the widget, and a handler that sends
 * the operator's edit through apply(). apply() changes a copy of the look, hands it to the chart
 * and runs all refreshers, so the widgets show what the chart holds. While they run, refreshing_
 * makes apply() return at once, so signals caused by filling the widgets are not taken for edits.
 * Controls must be added before the constructor's closing refresh(), which gives them their first
 * values.
 */
#include "display/chart_editor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace qm {

namespace {

// The black frame keeps a white or very light colour visible on the button.
QIcon Swatch(const QColor& c) {
  QPixmap pixmap(16, 16);
  pixmap.fill(c);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  // A one-pixel outline covers one pixel more than the given width and height, so 15 reaches the
  // last row and column of the 16-pixel picture.
  p.drawRect(0, 0, 15, 15);
  return QIcon(pixmap);
}

QString FontText(const QFont& f) {
  // pointSize() is not positive for a font set in pixels. Its size is then converted at 96 dots
  // per inch: 20 pixels give 20 * 72 / 96 = 15 points, and 22 pixels give 16.5, rounded to 17.
  const int pt = f.pointSize() > 0 ? f.pointSize() : int(std::lround(f.pixelSize() * 72.0 / 96.0));
  return QStringLiteral("%1，%2磅%3")
      .arg(f.family())
      .arg(pt)
      .arg(f.bold() ? QStringLiteral("，粗体") : QString());
}

// Hands the new page's form back through the pointer. The constructor reuses one variable for it,
// so rows go to the page opened last and the order of the calls decides where a control appears.
QWidget* Page(QTabWidget* tabs, const QString& title, QFormLayout** form) {
  auto* page = new QWidget(tabs);
  *form = new QFormLayout(page);
  tabs->addTab(page, title);
  return page;
}

}  // namespace

// Only references to the chart and the prompter are kept, so both must outlive the dialog.
ChartEditorDialog::ChartEditorDialog(ResultsChart& chart, Prompter& prompter, QWidget* parent)
    : QDialog(parent), chart_(chart), prompter_(prompter) {
  setWindowTitle(QStringLiteral("编辑柱状图"));
  auto* tabs = new QTabWidget(this);
  QFormLayout* form = nullptr;

  // Titles.
  Page(tabs, QStringLiteral("标题"), &form);
  // Ties a text box to a list of lines. Capturing form by reference works because this lambda runs
  // only inside the constructor; the lambdas that stay behind copy the edit pointer and the member
  // pointer instead.
  auto addLines = [&](const QString& text, QStringList ChartLook::*member, const char* name) {
    auto* edit = new QPlainTextEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumHeight(80);
    form->addRow(text, edit);
    refreshers_.push_back([this, edit, member] {
      const QString t = (chart_.look().*member).join(QLatin1Char('\n'));
      // Each keystroke comes back here through apply() and refresh(). Setting the same text again
      // would move the cursor to the start and clear the undo history, so equal text is left
      // alone.
      if (edit->toPlainText() != t) edit->setPlainText(t);
    });
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, member] {
      const QString t = edit->toPlainText();
      apply([&](ChartLook& l) {
        // Splitting an empty string gives a list with one empty line, so an empty box is turned
        // into an empty list explicitly. A trailing line break survives: "a" plus a break becomes
        // two lines and joins back to the same text.
        l.*member = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
      });
    });
  };
  addLines(QStringLiteral("标题："), &ChartLook::titleLines, "titleLines");
  addCheck(form, QStringLiteral("显示标题"), &ChartLook::titleVisible);
  addFont(form, QStringLiteral("标题字体："), &ChartLook::titleFont, &ChartLook::titleColor);
  addLines(QStringLiteral("副标题："), &ChartLook::subtitleLines, "subtitleLines");
  addCheck(form, QStringLiteral("显示副标题"), &ChartLook::subtitleVisible);
  addFont(form, QStringLiteral("副标题字体："), &ChartLook::subtitleFont,
          &ChartLook::subtitleColor);

  // Background.
  Page(tabs, QStringLiteral("背景"), &form);
  addCheck(form, QStringLiteral("渐变"), &ChartLook::gradientVisible);
  addColor(form, QStringLiteral("起始颜色："), &ChartLook::gradientStart);
  addColor(form, QStringLiteral("中间颜色："), &ChartLook::gradientMiddle);
  addColor(form, QStringLiteral("结束颜色："), &ChartLook::gradientEnd);
  addNumber(form, QStringLiteral("中间色位置（%）："), 0, 100, &ChartLook::gradientBalance);
  {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("gradientDirection"));
    // The item's index is itself the value of gradientDirection, so the order of the entries must
    // not change.
    combo->addItems({QStringLiteral("从上到下"), QStringLiteral("从下到上"),
                     QStringLiteral("从左到右"), QStringLiteral("从右到左"),
                     QStringLiteral("从中心向外"), QStringLiteral("从左上角"),
                     QStringLiteral("从左下角"), QStringLiteral("放射"), QStringLiteral("对角向上"),
                     QStringLiteral("对角向下")});
    form->addRow(QStringLiteral("方向："), combo);
    refreshers_.push_back(
        [this, combo] { combo->setCurrentIndex(chart_.look().gradientDirection); });
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this](int i) { apply([i](ChartLook& l) { l.gradientDirection = i; }); });
  }
  addColor(form, QStringLiteral("无渐变时的颜色："), &ChartLook::backgroundColor);

  // Walls.
  Page(tabs, QStringLiteral("墙"), &form);
  addCheck(form, QStringLiteral("显示墙"), &ChartLook::view3DWalls);
  addCheck(form, QStringLiteral("显示后墙"), &ChartLook::backWallVisible);
  addCheck(form, QStringLiteral("后墙渐变"), &ChartLook::backWallGradient);
  addColor(form, QStringLiteral("后墙起始颜色："), &ChartLook::backWallStart);
  addColor(form, QStringLiteral("后墙结束颜色："), &ChartLook::backWallEnd);
  addColor(form, QStringLiteral("后墙颜色（无渐变）："), &ChartLook::backWallColor);
  addCheck(form, QStringLiteral("显示底墙"), &ChartLook::bottomWallVisible);
  addColor(form, QStringLiteral("底墙起始颜色："), &ChartLook::bottomWallStart);
  addColor(form, QStringLiteral("底墙结束颜色："), &ChartLook::bottomWallEnd);

  // Bars.
  Page(tabs, QStringLiteral("柱"), &form);
  addCheck(form, QStringLiteral("三维"), &ChartLook::view3D)
      ->setObjectName(QStringLiteral("view3D"));
  addNumber(form, QStringLiteral("三维深度（%）："), 0, 100, &ChartLook::depth3DPercent);
  addNumber(form, QStringLiteral("柱宽（%）："), 1, 100, &ChartLook::barWidthPercent);
  addCheck(form, QStringLiteral("柱边框"), &ChartLook::barPen);
  addColor(form, QStringLiteral("边框颜色："), &ChartLook::barPenColor);

  // Counts and names.
  Page(tabs, QStringLiteral("标签"), &form);
  addCheck(form, QStringLiteral("显示票数"), &ChartLook::marksVisible);
  addFont(form, QStringLiteral("票数字体："), &ChartLook::marksFont, &ChartLook::marksColor);
  addFont(form, QStringLiteral("姓名字体："), &ChartLook::axisFont, &ChartLook::axisColor);
  {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("axisAngle"));
    // The angle travels as item data, so these entries can be reordered, unlike the gradient
    // directions.
    combo->addItem(QStringLiteral("水平"), 0);
    combo->addItem(QStringLiteral("竖排（270°）"), 270);
    combo->addItem(QStringLiteral("竖排（90°）"), 90);
    form->addRow(QStringLiteral("姓名方向："), combo);
    refreshers_.push_back([this, combo] {
      // findData() returns -1 for an angle that is not listed. An angle of 45 would thus show the
      // first entry, while the chart keeps its 45 until the operator picks another.
      combo->setCurrentIndex(std::max(0, combo->findData(chart_.look().axisAngle)));
    });
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int i) {
      const int angle = combo->itemData(i).toInt();
      apply([angle](ChartLook& l) { l.axisAngle = angle; });
    });
  }
  addCheck(form, QStringLiteral("姓名分两行交错"), &ChartLook::alternate);

  // Layout and paging.
  Page(tabs, QStringLiteral("布局"), &form);
  addNumber(form, QStringLiteral("左边距（像素）："), 0, 2000, &ChartLook::marginLeft);
  addNumber(form, QStringLiteral("右边距（像素）："), 0, 2000, &ChartLook::marginRight);
  addNumber(form, QStringLiteral("下边距（像素）："), 0, 2000, &ChartLook::marginBottom)
      ->setObjectName(QStringLiteral("marginBottom"));
  addNumber(form, QStringLiteral("每页柱数（0为不分页）："), 0, 100000, &ChartLook::maxBarsPerPage);
  QSpinBox* page = addNumber(form, QStringLiteral("当前页："), 1, 1, &ChartLook::page);
  // Goes to the front because addNumber() has already queued the refresher that sets the value.
  // With three pages and page 3 showing, setting 3 while the maximum is still 1 would show 1.
  // Running on each refresh, it also follows a change of the bars per page.
  refreshers_.insert(refreshers_.begin(), [this, page] { page->setMaximum(chart_.pageCount()); });

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  refresh();
}

// The change works on a copy, so the chart gets one complete look per edit. The lambda is run
// before this returns, which is why callers may capture their locals by reference.
void ChartEditorDialog::apply(const std::function<void(ChartLook&)>& change) {
  if (refreshing_) return;
  ChartLook l = chart_.look();
  change(l);
  chart_.setLook(l);
  refresh();
}

void ChartEditorDialog::refresh() {
  // A plain flag is enough, since apply() returns before it could call refresh() again. Without
  // the flag, a widget that can't show the chart's value exactly would write its own substitute
  // back to the chart.
  refreshing_ = true;
  // A refresher must not add another one: growing the vector would invalidate this loop's
  // iterators.
  for (const auto& r : refreshers_) r();
  refreshing_ = false;
}

// The member pointer picks the field, so one method serves the look's boolean fields. The box is
// returned for callers that need to name it.
QCheckBox* ChartEditorDialog::addCheck(QFormLayout* form, const QString& text,
                                       bool ChartLook::*member) {
  auto* box = new QCheckBox(text, this);
  form->addRow(box);
  refreshers_.push_back([this, box, member] { box->setChecked(chart_.look().*member); });
  connect(box, &QCheckBox::toggled, this,
          [this, member](bool on) { apply([&](ChartLook& l) { l.*member = on; }); });
  return box;
}

// A value outside lo to hi is shown as the nearest limit, but the chart keeps it until the
// operator edits the box: a margin of 2500 with a limit of 2000 shows 2000.
QSpinBox* ChartEditorDialog::addNumber(QFormLayout* form, const QString& text, int lo, int hi,
                                       int ChartLook::*member) {
  auto* spin = new QSpinBox(this);
  spin->setRange(lo, hi);
  form->addRow(text, spin);
  refreshers_.push_back([this, spin, member] { spin->setValue(chart_.look().*member); });
  // With the spin box's default keyboard tracking this fires while typing: entering 120 applies 1,
  // then 12, then 120.
  connect(spin, &QSpinBox::valueChanged, this,
          [this, member](int v) { apply([&](ChartLook& l) { l.*member = v; }); });
  return spin;
}

// The button keeps no colour of its own. It reads the chart's on each click, so the prompter
// starts from the current one, and an empty answer changes nothing.
QPushButton* ChartEditorDialog::addColor(QFormLayout* form, const QString& text,
                                         QColor ChartLook::*member) {
  auto* button = new QPushButton(QStringLiteral("选择…"), this);
  form->addRow(text, button);
  refreshers_.push_back([this, button, member] { button->setIcon(Swatch(chart_.look().*member)); });
  connect(button, &QPushButton::clicked, this, [this, member] {
    const std::optional<QColor> c = prompter_.chooseColor(chart_.look().*member);
    if (c) apply([&](ChartLook& l) { l.*member = *c; });
  });
  return button;
}

// The button's text shows the font but not the colour, though the same click can change both. A
// size in pixels is converted for the prompter just as in FontText().
QPushButton* ChartEditorDialog::addFont(QFormLayout* form, const QString& text,
                                        QFont ChartLook::*font, QColor ChartLook::*color) {
  auto* button = new QPushButton(this);
  form->addRow(text, button);
  refreshers_.push_back([this, button, font] { button->setText(FontText(chart_.look().*font)); });
  connect(button, &QPushButton::clicked, this, [this, font, color] {
    const QFont& f = chart_.look().*font;
    Prompter::FontChoice initial;
    initial.family = f.family();
    initial.pointSize =
        f.pointSize() > 0 ? f.pointSize() : int(std::lround(f.pixelSize() * 72.0 / 96.0));
    initial.color = chart_.look().*color;
    initial.bold = f.bold();
    initial.italic = f.italic();
    const std::optional<Prompter::FontChoice> chosen = prompter_.chooseFont(initial);
    if (!chosen) return;
    apply([&](ChartLook& l) {
      // Starting from the present font keeps attributes that are not set below, such as underline.
      QFont nf = l.*font;
      nf.setFamily(chosen->family);
      // A size that is not positive leaves the old one. A positive one turns a font set in pixels
      // into one set in points, even if the operator kept the proposed size: 20 pixels become 15
      // points.
      if (chosen->pointSize > 0) nf.setPointSize(chosen->pointSize);
      nf.setBold(chosen->bold);
      nf.setItalic(chosen->italic);
      l.*font = nf;
      // Comparing with the present colour lets the operator change only the names' face or size
      // without ending their automatic colours.
      if (chosen->color.isValid() && chosen->color != l.*color) {
        l.*color = chosen->color;
        // A colour chosen for the names replaces the automatic one.
        if (color == &ChartLook::axisColor) l.axisColorAuto = false;
      }
    });
  });
  return button;
}

}  // namespace qm
