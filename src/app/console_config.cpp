#include <exception>
#include <memory>

#include "app/operator_console.h"
#include "dialogs/settings_dialog.h"
#include "display/results_chart.h"

namespace qm {

void OperatorConsole::openSettings() {
  auto dialog = std::make_unique<SettingsDialog>(
      *session_, prompter_, programDir_, resultsChart->look(),
      [this](const DisplayLook& look) { applyLook(look); }, this);
  std::exception_ptr failure;
  if (prompter().execDialog(*dialog) == QDialog::Accepted) {
    try {
      dialog->storeValues();
      applySettings();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  dialog.reset();
  // Applying the file once more undoes whatever preview OK did not store,
  // also when storing failed half-way: the window then shows what the file
  // holds before the error is reported.
  applySettings();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qm
