#pragma once

#include <functional>

#include "settings/settings.h"
#include "ui/prompter.h"

namespace qm {

// What the election-facts dialog needs of the window: the settings file the
// facts are kept in, the prompter, the error guard, and a way to say the
// facts have changed so the views follow.
class ElectionFactsHost {
 public:
  virtual ~ElectionFactsHost() = default;
  virtual Settings& settings() = 0;
  virtual Prompter& prompter() = 0;
  virtual void guard(const std::function<void()>& handler) = 0;
  virtual void electionFactsChanged() = 0;
};

}  // namespace qm
