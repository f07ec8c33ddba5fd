// Marks for every candidate from the keyboard: a typed number, then Space,
// "+", "-" or "*".
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>

#include "app/operator_console.h"
#include "display/mark_button.h"
#include "display/projector_miniature.h"
#include "ui/key_repeats.h"

namespace qm {

void OperatorConsole::setupTypedNumber() {
  nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  typedNumberTimer.setParent(this);
  typedNumberTimer.setObjectName(QStringLiteral("typedNumberTimer"));
  typedNumberTimer.setSingleShot(true);
  typedNumberTimer.setInterval(int(TypedNumber::kTimeoutMs));
  connect(&typedNumberTimer, &QTimer::timeout, this, [this] {
    typedNumber.clear();
    showTypedNumber();
  });
  // Keys reach the focused control first (Space would click a focused
  // button): the window looks at them before anyone else.
  qApp->installEventFilter(this);
}

bool OperatorConsole::eventFilter(QObject* watched, QEvent* e) {
  noteConfirmModifiers(watched, e);
  const QEvent::Type type = e->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QWidget::eventFilter(watched, e);
  // Every key event of the program passes here, whichever window has it:
  // the repeats of a held key are told by what came before.
  auto* k = static_cast<QKeyEvent*>(e);
  const bool repeat = KeyRepeats::instance().isRepeat(*k) || k->isAutoRepeat();
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this || QApplication::activeModalWidget() ||
      QApplication::activePopupWidget())
    return QWidget::eventFilter(watched, e);
  // Every key acts once per press: a held key's repeats are dropped here,
  // before a shortcut, the typed number or the focused button sees them.
  if (repeat) {
    e->accept();
    return true;
  }
  if (type == QEvent::ShortcutOverride) return QWidget::eventFilter(watched, e);
  // Return, Enter and Space on the focused confirm button confirm at the
  // press (with Ctrl held, a batch); their releases do nothing more.
  const bool confirmKey =
      k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space;
  if (type == QEvent::KeyRelease) {
    if (watched == confirmButton && confirmKey) return true;
    return QWidget::eventFilter(watched, e);
  }
  if (typedNumberKey(k->key(), k->modifiers())) return true;
  if (watched == confirmButton && confirmKey) {
    confirmButton->click();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

bool OperatorConsole::typedNumberKey(int key, Qt::KeyboardModifiers modifiers) {
  // Only while a run is open and its buttons are up.
  if (!runOpen() || markButtons.empty() || !markButtons.front()->isVisibleTo(this)) {
    if (typedNumber.pending(nowMs()) != 0) {
      typedNumber.clear();
      showTypedNumber();
    }
    return false;
  }
  // The numbers of the candidates that have a button, in list order: a
  // typed number names a candidate by its own number, never by its place.
  const std::vector<Candidate>& list = session_->snapshot().candidates;
  std::vector<int> numbers;
  for (size_t i = 0; i < markButtons.size() && i < list.size(); ++i) numbers.push_back(list[i].id);
  const TypedNumber::Answer a = typedNumber.key(key, modifiers, nowMs(), numbers);
  if (!a.consumed) return false;
  if (a.act != TypedNumber::Act::None) {
    const int index = a.index;
    switch (a.act) {
      case TypedNumber::Act::Step:
        guard([this, index] { cycleMarkByKey(index); });
        break;
      case TypedNumber::Act::Yes:
      case TypedNumber::Act::No:
      case TypedNumber::Act::Blank:
        session_->setMark(index, a.act == TypedNumber::Act::Yes  ? MarkYes
                                 : a.act == TypedNumber::Act::No ? MarkNo
                                                                 : MarkBlank);
        break;
      case TypedNumber::Act::None:
        break;
    }
  }
  showTypedNumber();
  return true;
}

void OperatorConsole::showTypedNumber() {
  const QString text = typedNumber.text(nowMs());
  if (text.isEmpty()) {
    typedNumberTimer.stop();
  } else {
    typedNumberTimer.start();
  }
  // At the right end of the info row, clear of its labels.
  projector->showNote(text);
  if (presenting()) miniature_->refreshSoon();
}

}  // namespace qm
