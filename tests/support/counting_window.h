#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringList>
#include <memory>

#include "app/operator_console.h"
#include "support/scripted_prompter.h"
#include "support/test_util.h"
#include "support/window_parts.h"

namespace qm::test {

// The program's window on a folder of its own, as the tests drive it: the
// folder is prepared first (candidates, qm.ini, tables), then the window is
// opened, shown at a given size and made active, and a run may be started
// through its own command.
class CountingWindow {
 public:
  // The settings most window tests count with: three seats, nothing marked
  // by default.
  static constexpr const char* kCountingIni = "[SYSTEM]\r\nBDY=3\r\nCheckall=0\r\n";

  CountingWindow() = default;
  // A folder with candidates 1..n named after the list and qm.ini holding
  // kCountingIni followed by extraIni.
  explicit CountingWindow(const QStringList& names, const QByteArray& extraIni = {});
  ~CountingWindow();
  CountingWindow(const CountingWindow&) = delete;
  CountingWindow& operator=(const CountingWindow&) = delete;

  // Names 候选人1..候选人n.
  static QStringList Numbered(int n, const QString& prefix = QStringLiteral("候选人"));

  // Opens the window on the folder as the program does at start-up, shows it
  // (at the given size, if one is given) and waits until it is the active
  // window. Questions go to the scripted prompter, or to the one given (the
  // real boxes, for tests of the keys that answer them).
  OperatorConsole& open(QSize size = {}, Prompter* asks = nullptr);
  static constexpr QSize kFullHd{1920, 1080};
  // Starts the run with the window's own command (Ctrl+S's action) and puts
  // the mark buttons in place at once instead of on the window's timer.
  void startRun();
  // Starts the run and waits for the window's own timer to put the mark
  // buttons in place, as in the hall.
  void startRunAndWaitForButtons();
  // Lays out the mark buttons now (after a change of the list mid-run).
  void rebuildButtons();

  // The window built on the folder and nothing more: its start-up questions
  // not yet asked, not shown. For what the constructor itself does or
  // refuses (a damaged folder), and what a test checks before start-up.
  OperatorConsole& create(Prompter* asks = nullptr);
  // Built and started up as the program does, but not shown: for the
  // commands and files, where no layout is looked at.
  OperatorConsole& startHidden(Prompter* asks = nullptr);
  // The program closed without its exit question (as by a crash or a kill)
  // and started again on the same folder, shown.
  OperatorConsole& restart(QSize size = {}, Prompter* asks = nullptr);

  // Closes the window as the operator does, answering 是 to the exit question.
  void close();
  void writeIni(const QByteArray& text) const { WriteAll(pf.iniPath(), text); }

  OperatorConsole& window() { return *w; }
  OperatorConsole* operator->() { return w.get(); }
  OperatorConsole& operator*() { return *w; }
  int ballots() const;

  ProgramFolder pf;
  ScriptedPrompter prompter;
  std::unique_ptr<OperatorConsole> w;
};

}  // namespace qm::test
