#include "network/ballot_exchange.h"

#include <QHash>

#include "tally/election.h"

namespace qm {

namespace {

QStringList CandidateColumns(Election& e) {
  e.loadDetailColumns();
  QStringList c = e.detailColumns();
  if (!c.isEmpty()) c.removeFirst();  // 票类型
  return c;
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

void BallotExchange::forgetServer() {
  since_.clear();
  sentMark_.clear();
  onServer_.clear();
  known_.clear();
  knownWithdrawals_.clear();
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
  // Read in one snapshot: the GUI may store a ballot meanwhile.
  std::vector<TravellingBallot> ballots;
  std::vector<BallotWithdrawal> withdrawals;
  {
    // A deferred transaction takes no write lock: confirming goes on.
    local_.db().exec(QStringLiteral("BEGIN DEFERRED"));
    try {
      ballots = ReadTravellingBallots(local_);
      withdrawals = ReadWithdrawals(local_);
    } catch (...) {
      local_.db().exec(QStringLiteral("ROLLBACK"));
      throw;
    }
    local_.db().exec(QStringLiteral("COMMIT"));
  }
  std::vector<ServerBallot> up;
  for (const TravellingBallot& b : ballots) {
    if (b.origin == own && !onServer_.contains(b.uid)) up.push_back(ToServerBallot(b, columns));
  }
  std::vector<ServerWithdrawal> down;
  for (const BallotWithdrawal& w : withdrawals) {
    if (w.where == own && !onServer_.contains(w.uid)) {
      down.push_back({w.uid, QString(), w.withdrawnAt});
    }
  }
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
    if (FromServerBallot(b, columns, &t)) {
      in.push_back(std::move(t));
    } else {
      waiting_ = true;
    }
  }
  std::vector<BallotWithdrawal> withdrawals;
  withdrawals.reserve(changes.withdrawals.size());
  for (const ServerWithdrawal& w : changes.withdrawals) {
    if (knownWithdrawals_.contains(w.uid)) continue;
    withdrawals.push_back({w.uid, w.withdrawnAt, w.station});
  }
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
