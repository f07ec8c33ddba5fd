#pragma once

#include <functional>

#include "tally/election.h"
#include "ui/prompter.h"

namespace qm {

// What the candidate editor needs of the window behind it: the election it
// edits, the dialogs, and the views to refresh after a change.
class CandidateEditorHost {
 public:
  virtual ~CandidateEditorHost() = default;
  virtual Election& election() = 0;
  virtual Prompter& prompter() = 0;
  // Runs a handler in the window's error guard.
  virtual void guard(const std::function<void()>& handler) = 0;
  // Reloads the candidate list: the chart and the buttons follow it.
  virtual void reloadCandidates() = 0;
  virtual void renumberCandidates() = 0;
  virtual void showTotals() = 0;
};

}  // namespace qm
