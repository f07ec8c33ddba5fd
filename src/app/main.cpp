/*
 * Takes the lock on the data folder before building the console window, then runs the event loop;
 * a refused lock or a StartupError is shown and ends with exit code 1.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "app/operator_console.h"
#include "app/platform.h"
#include "db/instance_lock.h"
#include "ui/translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(qm::kAppTitle);
  QApplication::setApplicationName(QStringLiteral("qiming-vote"));
  qm::InstallFontSubstitutions();
  qm::LoadChineseTranslations();
  qm::QtPrompter prompter;
  // The program's data lives in its own folder, unless the package names
  // another one.
  const QString named = qEnvironmentVariable("QM_PROGRAM_DIR");
  // A relative name is resolved against the current directory; an empty one counts as unset.
  QString dir = named.isEmpty() ? QApplication::applicationDirPath() : QDir(named).absolutePath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  qm::InstanceLock lock;
  QString lockError;
  if (!lock.acquire(dir, &lockError)) {
    prompter.error(lockError);
    return 1;
  }
  // Declared after the lock and the prompter, so the window is destroyed before either of them.
  std::unique_ptr<qm::OperatorConsole> w;
  try {
    w = std::make_unique<qm::OperatorConsole>(dir, prompter);
  } catch (const qm::StartupError& e) {
    prompter.error(e.message);
    return 1;
  }
  prompter.setParentWidget(w.get());
  w->startUp();
  w->show();
  w->resumeNetwork();
  return app.exec();
}
