/*
 * Puts the operator's window on a prepared folder and takes it through start-up, a run and
 * closing. The opening methods build on each other: create makes the window, startHidden adds its
 * start-up, open adds size, showing and activation. Each of them replaces w, so a reference from
 * an earlier call dangles after the next one.
 */
#include "support/counting_window.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "session/counting_session.h"
#include "support/window_parts.h"

namespace qm::test {

CountingWindow::CountingWindow(const QStringList& names, const QByteArray& extraIni) {
  pf.addCandidates(names);
  // extraIni follows the Checkall line directly, so its keys belong to [SYSTEM] unless it begins
  // with a section header of its own.
  WriteAll(pf.iniPath(), QByteArray(kCountingIni) + extraIni);
}

CountingWindow::~CountingWindow() {
  if (!w) return;
  w->hide();
  w.reset();
}

QStringList CountingWindow::Numbered(int n, const QString& prefix) {
  QStringList names;
  for (int i = 1; i <= n; ++i) names << prefix + QString::number(i);
  return names;
}

OperatorConsole& CountingWindow::create(Prompter* asks) {
  // Destroys the old window before the new one is built; assigning alone would have both alive on
  // the same folder for a moment.
  w.reset();
  w = std::make_unique<OperatorConsole>(pf.path(), asks ? *asks : prompter);
  return *w;
}

OperatorConsole& CountingWindow::startHidden(Prompter* asks) {
  create(asks).startUp();
  return *w;
}

OperatorConsole& CountingWindow::restart(QSize size, Prompter* asks) {
  w.reset();
  return open(size, asks);
}

OperatorConsole& CountingWindow::open(QSize size, Prompter* asks) {
  startHidden(asks);
  if (size.isValid()) w->setGeometry(0, 0, size.width(), size.height());
  w->show();
  QApplication::setActiveWindow(w.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
  return *w;
}

void CountingWindow::startRun() {
  Action(*w, "startRunAction")->trigger();
  rebuildButtons();
}

void CountingWindow::startRunAndWaitForButtons() {
  Action(*w, "startRunAction")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!MarkButtons(*w).empty(), 3000);
}

void CountingWindow::rebuildButtons() {
  Fire(Timer(*w, "buttonRebuildTimer"));
}

void CountingWindow::close() {
  // Queued before close(), which asks the exit question while it runs.
  prompter.answers.push_back(Prompter::Answer::Yes);
  w->close();
  w.reset();
}

int CountingWindow::ballots() const {
  return w->session().snapshot().counters.total;
}

}  // namespace qm::test
