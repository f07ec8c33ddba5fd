/*
 * Turns the exceptions a window or dialog handler throws into error boxes, so that one derived
 * from std::exception does not reach Qt's event loop.
 */
#include "dialogs/guarded.h"

#include <exception>

#include "db/database.h"
#include "settings/ini_store.h"

namespace qm {

void RunGuarded(Prompter& prompter, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const DbError& e) {
    prompter.error(e.message());
  } catch (const SettingsWriteError& e) {
    prompter.error(e.message());
  } catch (const std::exception& e) {
    prompter.error(QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace qm
