// Presenter mode: the projector view full-screen alone on the projector's
// screen; the operator's window keeps the menu, the keys, the mark buttons
// and 确定 under a live miniature of what the hall sees.
#include <QScreen>

#include "app/operator_console.h"
#include "app/projector_screens.h"
#include "display/mark_button.h"
#include "display/projector_miniature.h"
#include "display/results_chart.h"

namespace qm {

namespace {
// Height of the band with the mark buttons under the miniature, and of the
// row with 确定 under it.
constexpr int kButtonBandHeight = 122;
}  // namespace

bool OperatorConsole::presenting() const {
  return screens_ && screens_->presenting();
}

QWidget* OperatorConsole::markButtonParent() const {
  return presenting() ? buttonBand_ : projector->buttonLayer();
}

void OperatorConsole::swapScreens() {
  if (!screens_->swap()) return;
  layoutConsole();
}

void OperatorConsole::projectorPlaced(bool presentingNow) {
  // Nothing of the ballot being entered is lost: the marks are the
  // session's, the buttons only move.
  const auto moveTo = [](QWidget* w, QWidget* parent) {
    const bool shown = !w->isHidden();
    w->setParent(parent);
    w->setVisible(shown);
  };
  if (presentingNow) {
    projector->setLeadWidget(nullptr);
    moveTo(confirmButton, buttonBand_);
    for (MarkButton* b : markButtons) moveTo(b, buttonBand_);
    miniature_->setSource(projector);
    miniature_->show();
    buttonBand_->show();
  } else {
    miniature_->hide();
    buttonBand_->hide();
    for (MarkButton* b : markButtons) moveTo(b, projector->buttonLayer());
    moveTo(confirmButton, this);
    projector->setLeadWidget(confirmButton);
    projector->showMarks({});
  }
  swapScreensAction->setEnabled(presentingNow);
  guard([this] {
    if (settingsApplied_) fitToScreen();
  });
  layoutConsole();
  renderDraft();
}

void OperatorConsole::layoutConsole() {
  if (!presenting()) {
    placeProjector();
    placeMarkButtons();
    return;
  }
  const int rowHeight = ProjectorView::kInfoRowHeight;
  const int miniatureHeight = qMax(0, height() - kButtonBandHeight - rowHeight);
  miniature_->setGeometry(0, 0, width(), miniatureHeight);
  buttonBand_->setGeometry(0, miniatureHeight, width(), kButtonBandHeight + rowHeight);
  // 确定 at the left of the row under the buttons, as wide as on the
  // projector's info row.
  QFont f = confirmButton->font();
  f.setPixelSize(20);
  confirmButton->setFont(f);
  const int confirmHeight = rowHeight - 8;
  confirmButton->setGeometry(qMax(8, miniature_->pictureRect().left()),
                             kButtonBandHeight + (rowHeight - confirmHeight) / 2,
                             qMax(120, width() / 10), confirmHeight);
  miniature_->refreshSoon();
  placeMarkButtons();
}

}  // namespace qm
