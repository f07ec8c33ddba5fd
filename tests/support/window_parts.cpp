/*
 * Looks up the window's parts by object name and hands them to the tests as typed pointers. The
 * lookups of single parts go through Find, which ends the process through Missing when there is no
 * match, so callers can use the result without a null check. MarkButtons instead collects a
 * numbered series and may return an empty list.
 */
#include "support/window_parts.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qm::test {

namespace {

[[noreturn]] void Missing(const char* kind, const QString& name) {
  std::fprintf(stderr, "The window has no %s named \"%s\".\n", kind, qPrintable(name));
  std::fflush(stderr);
  std::abort();
}

template <class T>
T* Find(QWidget& window, const char* kind, const char* name) {
  const QString n = QString::fromLatin1(name);
  // Searches the whole tree below the window; both the type and the name must match.
  T* found = window.findChild<T*>(n);
  if (!found) Missing(kind, n);
  return found;
}

}  // namespace

QAction* Action(QWidget& window, const char* name) {
  return Find<QAction>(window, "action", name);
}
QMenu* Menu(QWidget& window, const char* name) {
  return Find<QMenu>(window, "menu", name);
}
QTimer* Timer(QWidget& window, const char* name) {
  return Find<QTimer>(window, "timer", name);
}
QLabel* Label(QWidget& window, const char* name) {
  return Find<QLabel>(window, "label", name);
}
QWidget* Widget(QWidget& window, const char* name) {
  return Find<QWidget>(window, "widget", name);
}

MarkButton* ConfirmButton(QWidget& window) {
  return Find<MarkButton>(window, "button", "confirmButton");
}

std::vector<MarkButton*> MarkButtons(QWidget& window) {
  // Anchored at both ends, so the confirm button, also a MarkButton, is left out.
  static const QRegularExpression kName(QStringLiteral("^btn(\\d+)$"));
  std::vector<std::pair<int, MarkButton*>> numbered;
  for (MarkButton* b : window.findChildren<MarkButton*>(kName))
    numbered.emplace_back(kName.match(b->objectName()).captured(1).toInt(), b);
  // Sorted by number, not by name, which would put btn10 before btn2.
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<MarkButton*> buttons;
  for (const auto& [index, b] : numbered) {
    // A gap or a double would put a button on another candidate's bar.
    if (index != int(buttons.size()))
      Missing("button", QStringLiteral("btn%1").arg(buttons.size()));
    buttons.push_back(b);
  }
  return buttons;
}

ResultsChart* Chart(QWidget& window) {
  return Find<ResultsChart>(window, "chart", "resultsChart");
}

LastBallotStrip* Strip(QWidget& window) {
  return Find<LastBallotStrip>(window, "strip", "lastBallotStrip");
}

void Fire(QTimer* timer) {
  // Stopped first so that the pending timeout does not run the same work again later.
  timer->stop();
  // Called by name because timeout is a private signal that only QTimer can emit; directly
  // connected slots have run when this returns.
  QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

}  // namespace qm::test
