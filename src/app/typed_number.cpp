#include "app/typed_number.h"

namespace qm {

namespace {

// Whether some candidate's number is typed, or being typed, as n.
bool Begins(int n, const std::vector<int>& numbers) {
  const QString typed = QString::number(n);
  for (int number : numbers)
    if (number > 0 && QString::number(number).startsWith(typed)) return true;
  return false;
}

// The place of the one candidate numbered n; -1 for none or several.
int PlaceOf(int n, const std::vector<int>& numbers) {
  int place = -1;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != n) continue;
    if (place >= 0) return -1;
    place = int(i);
  }
  return place;
}

}  // namespace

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
                                     const std::vector<int>& numbers) {
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  if (pending(nowMs) == 0) clear();
  const int current = number_;

  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    const int digit = key - Qt::Key_0;
    const int typed = (acted_ || current == 0) ? digit : current * 10 + digit;
    acted_ = false;
    lastKeyMs_ = nowMs;
    // A number no candidate has, nor begins with, is forgotten at once, so
    // the next digit starts afresh.
    number_ = (typed >= 1 && Begins(typed, numbers)) ? typed : 0;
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
  if (current == 0) {
    clear();
    return {};
  }
  // A number that only begins others, or that two candidates share, names
  // nobody: the key was meant for a number, so it goes nowhere else.
  const int place = PlaceOf(current, numbers);
  if (place < 0) {
    clear();
    return {true, Act::None, -1};
  }
  acted_ = true;
  lastKeyMs_ = nowMs;  // Space may step the same candidate again
  return {true, act, place};
}

}  // namespace qm
