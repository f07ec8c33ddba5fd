#pragma once

#include <functional>

#include "ui/prompter.h"

namespace qm {

// Runs a handler of a window or a dialog: an error of the database or of
// the settings file is shown in the error box and the operation stops there.
void RunGuarded(Prompter& prompter, const std::function<void()>& handler);

}  // namespace qm
