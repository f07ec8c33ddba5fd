#include "db/schema.h"

#include <QFile>
#include <QFileInfo>

#include "db/database.h"

namespace qm {

QString CheckDatabaseSignature(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile()) return QStringLiteral("找不到数据库文件“%1”。").arg(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("无法打开数据库文件“%1”。").arg(path);
  const QByteArray head = f.read(100);
  if (head.size() >= 19 &&
      (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")) {
    return QStringLiteral(
               "“%1”是旧格式的数据库文件，本程序无法打开。请使用本程序生成的数据库文件。")
        .arg(path);
  }
  if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
    return QStringLiteral("“%1”不是本程序的数据库文件，或文件已损坏。").arg(path);
  }
  return QString();
}

QString CheckElectionFile(const QString& path) {
  QString msg = CheckDatabaseSignature(path);
  if (!msg.isEmpty()) return msg;
  try {
    // A journal left by a crash in the middle of a write is rolled back by
    // the engine on the first read of a writable connection; read-only, the
    // file could not be read at all. Only a file that is SQLite's own gets
    // this far.
    const QFileInfo journal(path + QStringLiteral("-journal"));
    const bool hotJournal = journal.isFile() && journal.size() > 0;
    Database db =
        Database::open(path, hotJournal ? Database::Mode::ReadWrite : Database::Mode::ReadOnly);
    if (hotJournal) db.scalarInt(QStringLiteral("select count(*) from sqlite_master"));
    if (!db.tableExists(QStringLiteral("abc"))) {
      return QStringLiteral("数据库文件“%1”中没有候选人表abc。").arg(path);
    }
  } catch (const DbError& e) {
    return QStringLiteral("无法打开数据库文件“%1”：%2").arg(path, e.message());
  }
  return QString();
}

bool CreateEmptyElectionDatabase(const QString& path) {
  if (QFileInfo::exists(path)) return false;
  // Built under a temporary name and renamed, so a half-made file never
  // stands under the real name.
  const QString tmp = path + QStringLiteral(".new");
  QFile::remove(tmp);
  {
    Database db = Database::create(tmp);
    db.exec(QString::fromLatin1(kCreateAbcSql));
  }
  QFile::remove(tmp + QStringLiteral("-journal"));
  if (QFileInfo::exists(path) || !QFile::rename(tmp, path)) {
    QFile::remove(tmp);
    return false;
  }
  return true;
}

}  // namespace qm
