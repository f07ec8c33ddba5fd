#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "db/database.h"

namespace qm::test {

// A fresh program folder with an empty election database in it.
struct ProgramFolder {
  QTemporaryDir dir;
  ProgramFolder();
  QString path() const { return dir.path() + QLatin1Char('/'); }
  QString dbPath() const { return path() + QStringLiteral("qm.mdb"); }
  QString iniPath() const { return path() + QStringLiteral("qm.ini"); }
  // Adds candidates numbered 1..n with the given names.
  void addCandidates(const QStringList& names, bool writeIn = false);
  Database open() const;
};

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

}  // namespace qm::test
