#include "network/ballot_exchange.h"

#include <QHash>
#include <optional>

#include "db/statement.h"
#include "tally/ballot_identity.h"
#include "tally/election.h"

namespace qm {

namespace {

QStringList CandidateColumns(Election& e) {
  e.loadDetailColumns();
  QStringList c = e.detailColumns();
  if (!c.isEmpty()) c.removeFirst();  // 票类型
  return c;
}

// A column's text; null stays a null QString.
QString ColumnText(sqlite3_stmt* st, int i) {
  if (sqlite3_column_type(st, i) == SQLITE_NULL) return {};
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return QString::fromUtf8(t, sqlite3_column_bytes(st, i));
}

}  // namespace

ServerBallot ToServerBallot(const TravellingBallot& b, const QStringList& columns) {
  ServerBallot s;
  s.uid = b.uid;
  s.origin = b.origin;
  s.storedAt = b.storedAt;
  s.type = b.type;
  for (int i = 0; i < b.marks.size() && i < columns.size(); ++i) {
    if (!b.marks.at(i).isNull()) s.marks.insert(columns.at(i), b.marks.at(i));
  }
  return s;
}

bool FromServerBallot(const ServerBallot& b, const QStringList& columns, TravellingBallot* out) {
  for (auto it = b.marks.begin(); it != b.marks.end(); ++it) {
    if (!columns.contains(it.key())) return false;
  }
  out->uid = b.uid;
  out->origin = b.origin;
  out->storedAt = b.storedAt;
  out->type = b.type;
  out->marks.clear();
  out->marks.reserve(columns.size());
  for (const QString& c : columns) {
    const auto it = b.marks.constFind(c);
    out->marks << (it == b.marks.constEnd() ? QString() : it.value());
  }
  return true;
}

int BallotExchange::ownStored() {
  if (!local_.tableExists(QStringLiteral("detail")) || !local_.tableExists(kBallotIdentityTable))
    return -1;
  return int(local_.db().scalarInt(
      QStringLiteral("select count(*) from ballot_identity where origin=?"), {OwnOrigin(local_)}));
}

int BallotExchange::countUnsent() {
  if (!local_.tableExists(QStringLiteral("detail")) || !local_.tableExists(kBallotIdentityTable))
    return unsent_;
  Statement ids(local_.db(), QStringLiteral("select uid from ballot_identity where origin=?"));
  const QByteArray o = OwnOrigin(local_).toUtf8();
  sqlite3_bind_text(ids.get(), 1, o.constData(), int(o.size()), SQLITE_TRANSIENT);
  int n = 0;
  while (ids.step())
    if (!onServer_.contains(ColumnText(ids.get(), 0))) ++n;
  unsent_ = n;
  return n;
}

void BallotExchange::forgetServer() {
  since_.clear();
  sentMark_.clear();
  onServer_.clear();
  known_.clear();
  knownWithdrawals_.clear();
}

bool BallotExchange::readUnsent(const QString& own, const QStringList& columns,
                                std::vector<ServerBallot>* up,
                                std::vector<ServerWithdrawal>* down) {
  Database& db = local_.db();
  if (!db.tableExists(kBallotIdentityTable) ||
      db.scalarInt(QStringLiteral("select count(*) from detail")) !=
          db.scalarInt(QStringLiteral("select count(*) from ballot_identity")))
    return false;
  // Only the identities are read for every own ballot; the marks only for
  // those the server has not confirmed.
  std::vector<std::pair<qint64, QString>> unsent;
  {
    Statement ids(db, QStringLiteral("select id,uid from ballot_identity where origin=?"));
    const QByteArray o = own.toUtf8();
    sqlite3_bind_text(ids.get(), 1, o.constData(), int(o.size()), SQLITE_TRANSIENT);
    while (ids.step()) {
      const QString uid = ColumnText(ids.get(), 1);
      if (!onServer_.contains(uid)) unsent.emplace_back(sqlite3_column_int64(ids.get(), 0), uid);
    }
  }
  if (!unsent.empty()) {
    QStringList select;
    select << QuoteIdent(local_.detailColumns().value(0));
    for (const QString& c : columns) select << QuoteIdent(c);
    Statement row(db, QStringLiteral("select i.stored_at,") + select.join(QLatin1Char(',')) +
                          QStringLiteral(" from detail d join ballot_identity i on i.id=d.id "
                                         "where d.id=?"));
    for (const auto& [id, uid] : unsent) {
      sqlite3_reset(row.get());
      sqlite3_bind_int64(row.get(), 1, id);
      if (!row.step()) continue;
      TravellingBallot b;
      b.uid = uid;
      b.origin = own;
      b.storedAt = ColumnText(row.get(), 0);
      b.type = ColumnText(row.get(), 1);
      b.marks.reserve(columns.size());
      for (int i = 0; i < columns.size(); ++i) b.marks << ColumnText(row.get(), i + 2);
      up->push_back(ToServerBallot(b, columns));
    }
  }
  if (db.tableExists(kBallotWithdrawalTable)) {
    Statement wd(db,
                 QStringLiteral("select uid,withdrawn_at from ballot_withdrawal where station=?"));
    const QByteArray o = own.toUtf8();
    sqlite3_bind_text(wd.get(), 1, o.constData(), int(o.size()), SQLITE_TRANSIENT);
    while (wd.step()) {
      const QString uid = ColumnText(wd.get(), 0);
      if (!onServer_.contains(uid)) down->push_back({uid, QString(), ColumnText(wd.get(), 1)});
    }
  }
  return true;
}

int BallotExchange::send(ServerConnection& server) {
  if (!local_.tableExists(QStringLiteral("detail"))) return 0;
  // Nothing stored or withdrawn here since the last send the server
  // confirmed: no need to read the whole file again.
  const QString mark =
      local_.db().scalarText(
          QStringLiteral("select count(*) || '/' || ifnull(max(id), 0) from detail")) +
      QLatin1Char('/') +
      (local_.tableExists(QStringLiteral("ballot_withdrawal"))
           ? local_.db().scalarText(QStringLiteral("select count(*) from ballot_withdrawal"))
           : QString());
  if (mark == sentMark_) return 0;
  const QString own = OwnOrigin(local_);
  const QStringList columns = CandidateColumns(local_);
  // Read in one snapshot: the GUI may store a ballot meanwhile. A deferred
  // transaction takes no write lock: confirming goes on.
  std::vector<ServerBallot> up;
  std::vector<ServerWithdrawal> down;
  Database& db = local_.db();
  db.exec(QStringLiteral("BEGIN DEFERRED"));
  try {
    if (!readUnsent(own, columns, &up, &down)) {
      // Ballots without their identity yet (a file of an earlier version):
      // the whole file, with the identities derived from what it holds.
      up.clear();
      down.clear();
      for (const TravellingBallot& b : ReadTravellingBallots(local_)) {
        if (b.origin == own && !onServer_.contains(b.uid)) up.push_back(ToServerBallot(b, columns));
      }
      for (const BallotWithdrawal& w : ReadWithdrawals(local_)) {
        if (w.where == own && !onServer_.contains(w.uid)) {
          down.push_back({w.uid, QString(), w.withdrawnAt});
        }
      }
    }
  } catch (...) {
    db.exec(QStringLiteral("ROLLBACK"));
    throw;
  }
  db.exec(QStringLiteral("COMMIT"));
  unsent_ = int(up.size());
  if (up.empty() && down.empty()) {
    sentMark_ = mark;
    return 0;
  }
  const int added = SendBallots(server, up, down);
  // Committed on the server: none of these needs sending again.
  for (const ServerBallot& b : up) onServer_.insert(b.uid);
  for (const ServerWithdrawal& w : down) onServer_.insert(w.uid);
  unsent_ = 0;
  sentMark_ = mark;
  return added;
}

UnionResult BallotExchange::receive(ServerConnection& server) {
  if (!local_.tableExists(QStringLiteral("detail"))) return {};
  const ServerChanges changes = ReadServerChanges(server, since_);
  const QStringList columns = CandidateColumns(local_);
  std::vector<TravellingBallot> in;
  in.reserve(changes.ballots.size());
  waiting_ = false;
  for (const ServerBallot& b : changes.ballots) {
    TravellingBallot t;
    if (known_.contains(b.uid)) continue;
    // This station's own, sent from this file: here already (or withdrawn
    // here since).
    if (onServer_.contains(b.uid)) {
      known_.insert(b.uid);
      continue;
    }
    if (FromServerBallot(b, columns, &t)) {
      in.push_back(std::move(t));
    } else {
      waiting_ = true;
    }
  }
  std::vector<BallotWithdrawal> withdrawals;
  withdrawals.reserve(changes.withdrawals.size());
  std::optional<Statement> countedHere;
  const bool identities = local_.tableExists(kBallotIdentityTable);
  for (const ServerWithdrawal& w : changes.withdrawals) {
    if (knownWithdrawals_.contains(w.uid)) continue;
    // The file stays the whole record of this station's own count: a ballot
    // counted here leaves it only by an undo here (which is here already).
    // The organiser withdrawing this station takes its ballots out of the
    // election on the server and at every other station, not out of this file.
    if (!identities) {
      withdrawals.push_back({w.uid, w.withdrawnAt, w.station});
      continue;
    }
    if (!countedHere)
      countedHere.emplace(local_.db(),
                          QStringLiteral("select 1 from ballot_identity where uid=? and own=1"));
    sqlite3_reset(countedHere->get());
    const QByteArray uid = w.uid.toUtf8();
    sqlite3_bind_text(countedHere->get(), 1, uid.constData(), int(uid.size()), SQLITE_TRANSIENT);
    if (countedHere->step()) {
      knownWithdrawals_.insert(w.uid);
      continue;
    }
    withdrawals.push_back({w.uid, w.withdrawnAt, w.station});
  }
  countedHere.reset();
  UnionResult r;
  if (!in.empty() || !withdrawals.empty()) r = ApplyUnion(local_, in, withdrawals);
  // Stored here now (or withdrawn before): the next reads skip them.
  for (const TravellingBallot& b : in) known_.insert(b.uid);
  for (const BallotWithdrawal& w : withdrawals) knownWithdrawals_.insert(w.uid);
  // A ballot left waiting is read again once the list has its candidate.
  if (!waiting_) since_ = changes.next;
  return r;
}

}  // namespace qm
