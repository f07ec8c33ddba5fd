#include <QApplication>
#include <QFileInfo>

#include "app/main_window.h"
#include "app/platform.h"
#include "ui/translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(qm::kAppTitle);
  QApplication::setApplicationName(QStringLiteral("qiming-vote"));
  qm::InstallFontSubstitutions();
  qm::LoadChineseTranslations();
  qm::QtPrompter prompter;
  // The program's data lives in its own folder.
  const QString dir = QApplication::applicationDirPath() + QLatin1Char('/');
  std::unique_ptr<qm::MainWindow> w;
  try {
    w = std::make_unique<qm::MainWindow>(dir, prompter);
  } catch (const qm::StartupError& e) {
    prompter.error(e.message);
    return 1;
  }
  prompter.setParentWidget(w.get());
  w->startUp();
  w->show();
  return app.exec();
}
