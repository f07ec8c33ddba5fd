#include "app/typed_number.h"

namespace qm {

int TypedNumber::pending(qint64 nowMs) const {
  if (number_ == 0 || nowMs - lastKeyMs_ >= kTimeoutMs) return 0;
  return number_;
}

QString TypedNumber::text(qint64 nowMs) const {
  const int n = pending(nowMs);
  return n > 0 ? QStringLiteral("%1号").arg(n) : QString();
}

void TypedNumber::clear() {
  number_ = 0;
  acted_ = false;
}

TypedNumber::Answer TypedNumber::key(int key, Qt::KeyboardModifiers modifiers, qint64 nowMs,
                                     int candidateCount) {
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  if (pending(nowMs) == 0) clear();
  const int current = number_;

  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    const int digit = key - Qt::Key_0;
    const int typed = (acted_ || current == 0) ? digit : current * 10 + digit;
    acted_ = false;
    lastKeyMs_ = nowMs;
    // A number no candidate has is forgotten at once, so the next digit
    // starts afresh.
    number_ = (typed >= 1 && typed <= candidateCount) ? typed : 0;
    return {true, Act::None, 0};
  }
  if (key == Qt::Key_Escape) {
    clear();
    return {current != 0, Act::None, 0};
  }
  Act act = Act::None;
  switch (key) {
    case Qt::Key_Space:
      act = Act::Step;
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // "+" without Shift on the main keyboard
      act = Act::Yes;
      break;
    case Qt::Key_Minus:
      act = Act::No;
      break;
    case Qt::Key_Asterisk:
      act = Act::Blank;
      break;
    default:
      return {};
  }
  // Without a pending number these keys belong to whoever has the focus.
  if (current == 0 || current > candidateCount) {
    clear();
    return {};
  }
  acted_ = true;
  lastKeyMs_ = nowMs;  // Space may step the same candidate again
  return {true, act, current};
}

}  // namespace qm
