#include <QGuiApplication>
#include <algorithm>

#include "app/operator_console.h"
#include "display/mark_button.h"
#include "display/projector_miniature.h"
#include "display/results_chart.h"
#include "settings/display_look.h"

namespace qm {

void OperatorConsole::rebuildMarkButtons() {
  buttonRebuildTimer.stop();
  // An ended run shows no buttons; while a question about the current
  // ballot is open, or the ballot is being stored, the buttons wait.
  if (!runOpen() || !session_->offer(Command::ConfirmBallot).shown) return;
  // Nor while the window is not shown yet (a run resumed at start-up, its
  // message still open): the bars have no place to measure until it is.
  if (askingAboutBallot_ || session_->storing() || !isVisible()) {
    buttonRebuildTimer.start();
    return;
  }
  createMarkButtons();
}

void OperatorConsole::createMarkButtons() {
  // Every earlier mark button goes, with its mark; the confirm button stays.
  for (MarkButton* b : markButtons) delete b;
  markButtons.clear();

  const std::vector<Candidate>& list = session_->snapshot().candidates;
  const int n = int(list.size());
  markButtons.resize(size_t(n), nullptr);

  for (int i = 0; i < n; ++i) {
    auto* b = new MarkButton(markButtonParent());
    b->setObjectName(QStringLiteral("btn%1").arg(i));
    markButtons[size_t(i)] = b;
    // Button i stands for candidate i of the list, as bar i and the i-th
    // mark of a stored ballot do, whatever its number.
    b->setText(list[size_t(i)].name);
    // Top, height, glyph place, type and colours from the look;
    // placeMarkButtons puts the button under its bar (and shapes it, with
    // automatic sizing).
    StyleMarkButton(*b, look_.buttons, look_.autoSize);
    b->show();
    connect(b, &QAbstractButton::clicked, this, [this, b] { guard([this, b] { cycleMark(b); }); });
  }
  placeMarkButtons();
  session_->newDraft();
}

void OperatorConsole::placeMarkButtons() {
  // Each button under its bar as the chart lies now: after a change of the
  // window's size, of the screen or of the chart's look the bars move, and
  // a button left where a bar was would mark another candidate.
  const bool autoSize = look_.autoSize;
  // While presenting, the buttons stand under the bars of the miniature.
  const bool mini = presenting();
  const double scale = mini ? miniature_->scale() : 1.0;
  const int origin = mini ? miniature_->pictureRect().left() : 0;
  for (size_t i = 0; i < markButtons.size(); ++i) {
    MarkButton* b = markButtons[i];
    // The button overhangs its bar by 2 pixels on each side.
    const int left = origin + int(projector->barLeft(int(i)) * scale) - 2;
    const int width = int(projector->barWidth() * scale) + 4;
    if (autoSize) {
      const MarkButtonShape shape = AutoMarkButtonShape(width);
      b->setGeometry(left, shape.top, width, shape.height);
      b->setLayout(shape.glyphTop ? MarkButton::Layout::GlyphTop : MarkButton::Layout::GlyphLeft);
    } else {
      // Top, height and glyph place stay as set (or as the settings dialog
      // previews them).
      b->setGeometry(left, b->y(), width, b->height());
    }
  }
}

void OperatorConsole::cycleMark(MarkButton* button) {
  const auto it = std::find(markButtons.begin(), markButtons.end(), button);
  if (it != markButtons.end()) session_->cycleMark(int(it - markButtons.begin()));
}

void OperatorConsole::cycleMarkByKey(int tag) {
  // Beyond the last button, or once the buttons are hidden at the end of a
  // run, a digit key does nothing.
  if (tag < 0 || tag >= int(markButtons.size())) return;
  if (!markButtons[size_t(tag)]->isVisibleTo(this)) return;
  // The mark is the session's; the button shows it when the session says so.
  session_->cycleMark(tag);
}

void OperatorConsole::focusConfirmButton() {
  if (!runOpen()) return;
  // With the info row hidden there is no button to go to: Ctrl+F9 then
  // enters the batch itself, or identical ballots could not be entered from
  // the keyboard at all.
  if (!confirmButton->isVisibleTo(this)) {
    confirmBallot(true);
    return;
  }
  confirmButton->setFocus(Qt::ShortcutFocusReason);
  if (movePointer) movePointer(confirmButton->mapToGlobal(confirmButton->rect().center()));
}

}  // namespace qm
