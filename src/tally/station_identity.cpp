#include "tally/station_identity.h"

#include <QUuid>

namespace qm {

namespace {
const QString kStationTable = QStringLiteral("station");
}

void NewStationIdentity(Database& db) {
  db.exec(QStringLiteral("create table if not exists station(run_id text)"));
  db.exec(QStringLiteral("delete from station"));
  db.exec(QStringLiteral("insert into station(run_id) values(?)"),
          {QUuid::createUuid().toString(QUuid::WithoutBraces)});
}

QString StationIdentity(Database& db) {
  // The file may come from anywhere: only a real table of that exact name.
  try {
    if (db.scalarInt(
            QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"),
            {kStationTable}) == 0) {
      return {};
    }
    return db.scalarText(
        QStringLiteral("select run_id from station where run_id is not null "
                       "and run_id <> '' limit 1"));
  } catch (const DbError&) {
    return {};  // a table of that name but not ours carries no identity
  }
}

}  // namespace qm
