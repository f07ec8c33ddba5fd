/*
 * Builds the row of mark buttons lined up with the chart's bars and handles marking by mouse and
 * keyboard. A timer tick rebuilds the row from the candidate list, and ResetMarks then gives the
 * new buttons their starting mark. Clicks and digit keys both end in btnanyClick, which moves a
 * button on to its next mark. The mark is held in the button's Tag and the glyph is set from it,
 * so the two must change together.
 */
#include <QGuiApplication>

#include "app/main_window.h"
#include "display/chart_widget.h"
#include "display/mark_button.h"
#include "settings/colors.h"

namespace qm {

void Tfrm_main::Timer1Timer() {
  Timer1.stop();
  CreateMarkButtons();
}

void Tfrm_main::CreateMarkButtons() {
  // Every earlier mark button goes, with its mark; the confirm button stays.
  for (MarkButton* b : MarkButtons) delete b;
  // The vector still holds the deleted pointers here, so it is emptied before anything can walk it
  // again.
  MarkButtons.clear();

  const std::vector<Candidate> list = election_->Candidates();
  const int n = int(list.size());
  MarkButtons.resize(size_t(n), nullptr);

  Settings& s = *settings_;
  const int heightBtns = s.read(keys::HeightBtns);
  const int topBtns = s.read(keys::TopBtns);
  const int icon = s.read(keys::Icon);
  const QString fontName = s.read(keys::FontNameBtns);
  const int fontSize = s.read(keys::FontSizeBtns);
  const QColor fontColor = ColorFromInt(s.read(keys::FontColorBtns));
  const int mode = s.read(keys::TransparentMode);
  const QColor color = ColorFromInt(s.read(keys::BtnsColor));
  const QColor focusColor = ColorFromInt(s.read(keys::BtnsFocusColor));

  for (int i = 0; i < n; ++i) {
    auto* b = new MarkButton(pnl);
    b->setObjectName(QStringLiteral("btn%1").arg(i));
    MarkButtons[size_t(i)] = b;
    // Button i shows the candidate numbered i+1.
    for (const Candidate& c : list) {
      // Numbers must run from 1 without gaps: with 1, 2 and 4 there are three buttons, and the
      // third finds no candidate and gets no text.
      if (c.id == i + 1) {
        b->setText(c.xm);
        break;
      }
    }
    // The button overhangs its bar by 2 pixels on both sides: a bar at 100, 40 wide, gives a
    // button at 98, 44 wide.
    const int left = DBChart->barLeft(i) - 2;
    const int width = DBChart->barWidth() + 4;
    int top = 5;
    int height = b->height();  // a new button is 25 high, glyph above
    MarkButton::Layout layout = MarkButton::Layout::GlyphTop;
    // Automatic sizing derives height, top and glyph place from the bar width and ignores the
    // stored values.
    if (AutoConfig) {
      const MarkButtonShape shape = AutoMarkButtonShape(width);
      height = shape.height;
      top = shape.top;
      layout = shape.glyphTop ? MarkButton::Layout::GlyphTop : MarkButton::Layout::GlyphLeft;
    } else {
      height = heightBtns;
      top = topBtns;
      layout = icon == 0 ? MarkButton::Layout::GlyphLeft : MarkButton::Layout::GlyphTop;
    }
    b->setGeometry(left, top, width, height);
    b->setLayout(layout);
    QFont f = b->font();
    if (!fontName.isEmpty()) f.setFamily(fontName);
    if (fontSize > 0) f.setPointSize(fontSize);
    b->setFont(f);
    b->setFontColor(fontColor);
    b->show();
    b->setTransparentMode(mode);
    b->setColor(color);
    b->setFocusColor(focusColor);
    b->Tag = 0;
    // The connection ends with its button, so a rebuild leaves no handler holding a deleted
    // pointer.
    connect(b, &QAbstractButton::clicked, this, [this, b] { Guard([this, b] { btnanyClick(b); }); });
  }
  ResetMarks();
}

void Tfrm_main::ResetMarks() {
  const int mark = Checkall ? MarkYes : MarkBlank;
  for (MarkButton* b : MarkButtons) {
    b->Tag = mark;
    b->setGlyph(mark);
  }
}

void Tfrm_main::btnanyClick(MarkButton* button) {
  button->Tag = NextMark(button->Tag);
  button->setGlyph(button->Tag);
}

void Tfrm_main::Action1Execute(int tag) {
  // Beyond the last button, or once the buttons are hidden at the end of a
  // run, a digit key does nothing.
  if (tag < 0 || tag >= int(MarkButtons.size())) return;
  MarkButton* b = MarkButtons[size_t(tag)];
  if (!b->isVisibleTo(this)) return;
  // Goes through the clicked signal, so a key press takes the same guarded path as the mouse.
  b->click();
}

void Tfrm_main::action_FocusOKExecute() {
  if (!btn_ok->isVisibleTo(this)) return;
  btn_ok->setFocus(Qt::ShortcutFocusReason);
  if (movePointer) movePointer(btn_ok->mapToGlobal(btn_ok->rect().center()));
}

}  // namespace qm
