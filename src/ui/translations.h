#pragma once

namespace qm {

// Installs Qt's own Simplified Chinese translations (standard buttons, file,
// colour and input dialogs, context menus), whatever the desktop's locale.
// Returns false when the translation files are not installed; the prompter
// names its buttons itself, so the boxes still read Chinese then.
bool LoadChineseTranslations();

}  // namespace qm
