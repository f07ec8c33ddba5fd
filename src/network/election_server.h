#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "network/server_connection.h"

namespace qm {

// The layout of an election's database on the server this program speaks;
// an election of another layout is refused rather than misread.
inline constexpr int kServerFormat = 2;
// The oldest server the layout runs on.
inline constexpr int kOldestServerVersion = 150000;
// The organiser's login, made by the server script.
inline const QString kOrganiserLogin = QStringLiteral("qm_organiser");
// The database the organiser creates elections from.
inline const QString kServerAdminDatabase = QStringLiteral("postgres");
// The channel every change of an election is announced on.
inline const QString kElectionChannel = QStringLiteral("qm_election");

// One ballot as the server holds it: the marks by candidate name (a
// candidate without a stored mark is absent).
struct ServerBallot {
  QString uid;
  QString station;  // the station that sent it (set by the server)
  QString origin;
  QString storedAt;
  QString type;
  QHash<QString, QString> marks;
  bool operator==(const ServerBallot&) const = default;
};

struct ServerWithdrawal {
  QString uid;
  QString station;  // where it was withdrawn (set by the server)
  QString withdrawnAt;
  bool operator==(const ServerWithdrawal&) const = default;
};

struct ServerCandidate {
  int id = 0;
  QString name;
  bool writeIn = false;
  bool operator==(const ServerCandidate&) const = default;
};

struct ServerStation {
  QString name;
  int ballots = 0;         // its ballots not withdrawn
  bool connected = false;  // heard from in the last few seconds
  bool withdrawn = false;
  int reported = -1;  // its own ballots, as it last told (-1: never told)
  QString lastSeen;   // when it was last heard from, "HH:mm:ss" ("" never)
  bool operator==(const ServerStation&) const = default;
};

// What every station reads to follow the election.
struct ServerElection {
  int seats = 0;
  bool runOpen = true;
  std::vector<ServerCandidate> candidates;
  std::vector<ServerStation> stations;
};

// The login a station of an election logs in with: derived from both names,
// so that a station needs to know only its own name and password.
QString StationLogin(const QString& election, const QString& station);

// --- organiser ------------------------------------------------------------
// Creates the election's database (admin: the organiser's connection to the
// admin database) and lays out its tables with the candidates, the seats and
// the organiser's own station. Throws NetworkError; an election of that name
// already there is refused.
struct ElectionSetup {
  QString election;
  QString organiserStation;  // the organiser's computer counts as this station
  int seats = 0;
  std::vector<ServerCandidate> candidates;
};
void CreateElection(ServerConnection& admin, const ServerAddress& organiser,
                    const QString& password, const ElectionSetup& setup);
// Adds a station with its password: its own login on the server, which may
// add and withdraw only this station's ballots.
void AddStation(ServerConnection& admin, ServerConnection& election, const QString& name,
                const QString& password);
// Withdraws every ballot of a station and shuts its login out.
int WithdrawServerStation(ServerConnection& admin, ServerConnection& election, const QString& name);
// Lets another computer take a station over (the first one broke down).
void ReleaseStation(ServerConnection& election, const QString& name);
// Adds a candidate (or write-in) at the end of the list.
void AddServerCandidate(ServerConnection& election, const QString& name, bool writeIn);
void SetServerRunOpen(ServerConnection& election, bool open);

// --- every station ----------------------------------------------------------
// Checks the server and the election's layout, and claims the station for
// this computer (machine: a key that stays the same on this computer); the
// station's name. Throws NetworkError (WrongVersion, StationTaken, …).
// stored: the station's own ballots in its file, told to the server so that
// the organiser sees what has not arrived (-1: not told).
QString ClaimStation(ServerConnection& election, const QString& machine, int stored = -1);
ServerElection ReadServerElection(ServerConnection& election);
// Sends ballots and withdrawals of this station in one transaction: a
// ballot or withdrawal the server already holds changes nothing; a
// withdrawal of another station's ballot is left out. Returns how many
// rows were new on the server.
int SendBallots(ServerConnection& election, const std::vector<ServerBallot>& ballots,
                const std::vector<ServerWithdrawal>& withdrawals);
// Everything written since the mark `since` (empty: since the beginning);
// `next` is the mark to read from next time. Rows may come again; never
// one is missed.
struct ServerChanges {
  std::vector<ServerBallot> ballots;
  std::vector<ServerWithdrawal> withdrawals;
  QString next;
};
ServerChanges ReadServerChanges(ServerConnection& election, const QString& since);

}  // namespace qm
