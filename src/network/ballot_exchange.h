#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "merge/ballot_union.h"
#include "network/election_server.h"

namespace qm {

class Election;

// One station's side of the exchange with the server: its own ballots and
// withdrawals go up, everyone's come down, and both sides keep the union by
// ballot identity, so a retry, a replay or a send cut off half-way never
// counts a ballot twice. The local file is written only through the union
// (one transaction with its recount), after the ballots were stored here.
class BallotExchange {
 public:
  explicit BallotExchange(Election& local) : local_(local) {}

  // Sends every ballot and withdrawal of this station that the server may
  // not hold yet; how many were new there. Throws NetworkError, DbError.
  int send(ServerConnection& server);
  // Takes in what the server holds that this file does not. Ballots that
  // mark a candidate this file's list does not hold yet wait for it (see
  // waitingForCandidates). Throws NetworkError, DbError.
  UnionResult receive(ServerConnection& server);
  // Some ballots on the server mark candidates the local list lacks.
  bool waitingForCandidates() const { return waiting_; }
  // How many ballots of this station the server has not confirmed yet.
  int unsent() const { return unsent_; }
  // Counts again, from the file, the own ballots the server has not
  // confirmed (while it cannot be reached). Throws DbError.
  int countUnsent();
  // How many ballots this station stored and did not take back, as its file
  // holds them (-1 when it cannot tell). Throws DbError.
  int ownStored();
  // Forget what is known of the server (a new connection, a restarted
  // server): everything is offered and read once more.
  void forgetServer();

 private:
  // This station's ballots and withdrawals the server has not confirmed,
  // read by identity; false when some ballot has no identity yet.
  bool readUnsent(const QString& own, const QStringList& columns, std::vector<ServerBallot>* up,
                  std::vector<ServerWithdrawal>* down);

  Election& local_;
  QString since_;
  QString sentMark_;        // the file's ballots and withdrawals at the last complete send
  QSet<QString> onServer_;  // own ballots and withdrawals the server confirmed
  QSet<QString> known_;     // ballots taken in from the server
  QSet<QString> knownWithdrawals_;
  bool waiting_ = false;
  int unsent_ = 0;
};

// The ballot as the server keeps it (marks by candidate name) and back.
ServerBallot ToServerBallot(const TravellingBallot& b, const QStringList& candidateColumns);
// False when the ballot marks a candidate not among the columns.
bool FromServerBallot(const ServerBallot& b, const QStringList& candidateColumns,
                      TravellingBallot* out);

}  // namespace qm
