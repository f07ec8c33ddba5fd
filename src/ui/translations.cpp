#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qm {

bool LoadChineseTranslations() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  // The clerk's screen is Chinese even on a desktop set to another language:
  // the default locale also gives the dialogs Chinese dates and numbers.
  QLocale::setDefault(chinese);
  bool loaded = false;
  for (const char* catalogue : {"qtbase", "qt"}) {
    auto* t = new QTranslator(app);
    if (t->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), dir) &&
        QCoreApplication::installTranslator(t)) {
      loaded = true;
      if (QLatin1String(catalogue) == QLatin1String("qtbase")) break;
    } else {
      delete t;
    }
  }
  return loaded;
}

}  // namespace qm
