#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "display/results_chart.h"

namespace qm::test {

// The parts of the program's window, found by their object names the way a
// user finds them by their captions: the tests depend on what the window
// shows and offers, not on how it holds it. A part that is missing stops the
// test program with its name.
QAction* Action(QWidget& window, const char* name);
QMenu* Menu(QWidget& window, const char* name);
QTimer* Timer(QWidget& window, const char* name);
QLabel* Label(QWidget& window, const char* name);
QWidget* Widget(QWidget& window, const char* name);
MarkButton* ConfirmButton(QWidget& window);
// The mark buttons "btn0", "btn1", … in the order of the list; empty while
// none are up.
std::vector<MarkButton*> MarkButtons(QWidget& window);
ResultsChart* Chart(QWidget& window);
LastBallotStrip* Strip(QWidget& window);

// Runs a timer's work now, as if its time had come.
void Fire(QTimer* timer);

}  // namespace qm::test
