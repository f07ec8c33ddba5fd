#pragma once

#include <QObject>
#include <QSqlDriver>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "network/ballot_exchange.h"
#include "network/election_server.h"

namespace qm {

// What the window shows of the network.
struct NetworkStatus {
  bool online = false;
  QString station;                      // this station's name on the server
  std::vector<ServerStation> stations;  // every station: ballots, connected
  int unsent = 0;                       // own ballots the server has not confirmed
  QString problem;                      // why it is offline, in Chinese
  bool operator==(const NetworkStatus&) const = default;
};

// Before the organiser ends the run: every station that may still hold
// ballots the server has not received (it told more than the server holds
// of it, or it is offline), with the numbers, as the question's text; empty
// when every station is known to have sent everything.
QString StationsBehindText(const NetworkStatus& s);

// A station's link to the server, living in a thread of its own with its
// own connections to the local file and to the server: nothing of it runs
// on the GUI thread. It sends what the station stores, takes in what the
// others store (woken by the server's notifications, and checking every
// second in case one was missed or the station was away) and reconnects
// by itself after the network or the server dropped.
class NetworkStation : public QObject {
  Q_OBJECT
 public:
  struct Link {
    ServerAddress address;
    QString machine;       // the key that claims the station for this computer
    QString databasePath;  // the local election file
  };
  // The password is kept in memory only, for reconnecting.
  NetworkStation(Link link, QString password);
  ~NetworkStation() override;

  static constexpr int kCheckMs = 1000;
  static constexpr int kReconnectMs = 2000;

 public Q_SLOTS:
  // Opens the local file and the server, then keeps exchanging.
  void start();
  // A ballot was stored or withdrawn here: send it now.
  void localChanged();
  void stop();
  // The organiser's list and run, brought to the server (a candidate added
  // during the run, the run ended). Ignored for a station: the server
  // refuses it anyway.
  void publishCandidates(const std::vector<qm::ServerCandidate>& candidates);
  void publishRunOpen(bool open);

 Q_SIGNALS:
  void statusChanged(const qm::NetworkStatus& status);
  // Ballots or withdrawals were taken into the local file.
  void ballotsTakenIn(int added, int removed);
  // The server's list holds candidates the local one lacks.
  void candidatesChanged(const std::vector<qm::ServerCandidate>& candidates, bool runOpen);

 private:
  void exchange(bool readState, bool sendToo = true);
  void connectServer();
  void dropServer(const QString& why);
  void publish();

  Link link_;
  QString password_;
  std::unique_ptr<class Election> local_;
  std::unique_ptr<BallotExchange> exchange_;
  ServerConnection server_;
  QTimer* timer_ = nullptr;
  NetworkStatus status_;
  qint64 lastAttempt_ = 0;
  bool busy_ = false;
  bool again_ = false;
  std::vector<ServerCandidate> lastCandidates_;
  bool lastRunOpen_ = true;
};

}  // namespace qm

Q_DECLARE_METATYPE(qm::NetworkStatus)
