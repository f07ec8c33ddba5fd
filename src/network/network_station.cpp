/*
 * Keeps the local election file and the server in step, and reports the result through signals. A
 * timer drives it: with an open connection each tick exchanges ballots, otherwise it counts what
 * waits and tries to reconnect. Server notifications and local changes start further exchanges
 * between ticks. A NetworkError ends in dropServer(), which leaves the timer running, so that a
 * later tick connects again. start() has to come first, because it opens the file that the
 * exchange works on; status_ gathers what publish() sends out.
 */
#include "network/network_station.h"

#include <QDateTime>

#include "tally/election.h"

namespace qm {

// This station is judged by its own unsent count, the others by comparing what they last told with
// what the server holds.
QString StationsBehindText(const NetworkStatus& s) {
  QStringList lines;
  if (!s.online) {
    lines << QStringLiteral("本站没有连接服务器，无法确认各计票点的选票都已送达。");
  }
  if (s.unsent > 0) {
    lines << QStringLiteral("本站（%1）：还有 %2 张选票没有送达服务器。").arg(s.station).arg(s.unsent);
  }
  for (const ServerStation& st : s.stations) {
    if (st.withdrawn || st.name == s.station) continue;
    // With 120 reported and 117 on the server, 3 are missing. A station that never told has -1,
    // which is below any count, so it is listed only when it is offline.
    const bool behind = st.reported > st.ballots;
    if (st.connected && !behind) continue;
    QString line = QStringLiteral("%1：").arg(st.name);
    if (!st.connected) {
      line += st.lastSeen.isEmpty()
                  ? QStringLiteral("离线（从未连接）")
                  : QStringLiteral("离线（最后联系 %1）").arg(st.lastSeen);
      line += QStringLiteral("，");
    }
    line += QStringLiteral("服务器收到 %1 张").arg(st.ballots);
    if (st.reported >= 0) line += QStringLiteral("，该站记录 %1 张").arg(st.reported);
    if (behind) line += QStringLiteral("，还差 %1 张").arg(st.reported - st.ballots);
    lines << line + QStringLiteral("。");
  }
  if (lines.isEmpty()) return {};
  return QStringLiteral("以下计票点可能还有选票没有送达：\n\n") + lines.join(QLatin1Char('\n')) +
         QStringLiteral("\n\n现在结束，统计中就少了这些选票。仍然结束唱票吗？");
}

NetworkStation::NetworkStation(Link link, QString password)
    : link_(std::move(link)), password_(std::move(password)) {
  // Signals and slots that cross threads are queued, and Qt can only queue argument types it has
  // registered.
  qRegisterMetaType<qm::NetworkStatus>();
  qRegisterMetaType<std::vector<qm::ServerCandidate>>();
}

NetworkStation::~NetworkStation() {
  stop();
}

void NetworkStation::start() {
  // This check and the one on local_ let start() run again, after stop() or a failed opening,
  // without a second timer or a second opening of the file.
  if (!timer_) {
    timer_ = new QTimer(this);
    timer_->setInterval(kCheckMs);
    connect(timer_, &QTimer::timeout, this, [this] {
      if (!server_.isOpen()) {
        // Away from the server: the window shows what waits to be sent.
        try {
          // exchange_ exists by now, since the timer is started only after the file was opened.
          // Publishing only a changed count spares the window a signal every second.
          const int unsent = exchange_->countUnsent();
          if (unsent != status_.unsent) {
            status_.unsent = unsent;
            publish();
          }
        } catch (const DbError&) {
          // The file is busy: counted at the next check.
        }
        connectServer();
      } else {
        exchange(true);
      }
    });
  }
  if (!local_) {
    try {
      local_ = std::make_unique<Election>(Database::open(link_.databasePath));
      // The exchange works on *local_, so the election must be opened first and outlive it.
      exchange_ = std::make_unique<BallotExchange>(*local_);
    } catch (const DbError& e) {
      // The timer is not started on this path, so nothing is retried until start() is called
      // again.
      status_.problem = e.message();
      publish();
      return;
    }
  }
  timer_->start();
  connectServer();
}

void NetworkStation::stop() {
  if (timer_) timer_->stop();
  server_.close();
  status_.online = false;
}

// Offline there is nothing to do: connecting runs a full exchange, which sends what has waited.
void NetworkStation::localChanged() {
  if (server_.isOpen()) exchange(false, true);
}

void NetworkStation::connectServer() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Ticks come every 1000 ms but attempts are at least 2000 ms apart, so a tick 1000 ms after the
  // last attempt returns here. The time is noted before trying, so failed attempts count too.
  if (now - lastAttempt_ < kReconnectMs) return;
  lastAttempt_ = now;
  try {
    server_ = ServerConnection::open(link_.address, password_);
    status_.station = ClaimStation(server_, link_.machine);
    QSqlDriver* driver = server_.handle().driver();
    // The subscription and the handler belong to this connection's driver, so each new connection
    // needs both again.
    driver->subscribeToNotification(kElectionChannel);
    connect(driver, &QSqlDriver::notification, this, [this](const QString&) {
      if (server_.isOpen()) exchange(false, false);
    });
    // The server may have been away or restarted: offer and read everything once.
    exchange_->forgetServer();
    // With the remembered list empty, the next read announces the server's candidates again, even
    // if they are the same as before the break.
    lastCandidates_.clear();
    status_.online = true;
    status_.problem.clear();
    exchange(true);
  } catch (const NetworkError& e) {
    dropServer(e.message());
  }
}

void NetworkStation::dropServer(const QString& why) {
  server_.close();
  status_.online = false;
  status_.problem = why;
  // exchange_ is null if the file was never opened. The station list is kept as last read, so the
  // window can still show it; only this station's own entry is marked as disconnected.
  status_.unsent = exchange_ ? exchange_->unsent() : 0;
  for (ServerStation& s : status_.stations) {
    if (s.name == status_.station) s.connected = false;
  }
  publish();
}

// Sends first, then receives, then reads the election's state if asked to or if the exchange waits
// for candidates. All calls share busy_, so no exchange runs inside another.
void NetworkStation::exchange(bool readState, bool sendToo) {
  // A notification may arrive while a statement waits: run once more after.
  if (busy_) {
    // However many calls arrive meanwhile, they add up to one further run.
    again_ = true;
    return;
  }
  busy_ = true;
  do {
    again_ = false;
    try {
      // Woken by the server, there is nothing of ours to send.
      if (sendToo) exchange_->send(server_);
      const UnionResult r = exchange_->receive(server_);
      if (r.added || r.removed) Q_EMIT ballotsTakenIn(r.added, r.removed);
      if (readState || exchange_->waitingForCandidates()) {
        // What this station holds of its own, for the organiser's end.
        ClaimStation(server_, link_.machine, exchange_->ownStored());
        const ServerElection e = ReadServerElection(server_);
        status_.stations = e.stations;
        // Read about once a second, so the signal goes out only when the list or the run's state
        // differs from what was last announced.
        if (e.candidates != lastCandidates_ || e.runOpen != lastRunOpen_) {
          lastCandidates_ = e.candidates;
          lastRunOpen_ = e.runOpen;
          Q_EMIT candidatesChanged(e.candidates, e.runOpen);
        }
      }
      status_.unsent = exchange_->unsent();
      status_.online = true;
      status_.problem.clear();
      publish();
    } catch (const NetworkError& e) {
      dropServer(e.message());
      // The connection is closed now, so a further run would only fail.
      again_ = false;
    } catch (const DbError& e) {
      // The local file is busy or refused the union: try again at the next
      // check; the server keeps everything meanwhile.
      status_.problem = e.message();
      publish();
      again_ = false;
    }
  } while (again_);
  busy_ = false;
}

// Compares by name and only adds: if the server has A and B and the list is A, B, C, just C is
// sent. Candidates already there are left as they are.
void NetworkStation::publishCandidates(const std::vector<ServerCandidate>& candidates) {
  if (!server_.isOpen() || link_.address.login != kOrganiserLogin) return;
  try {
    const ServerElection e = ReadServerElection(server_);
    for (const ServerCandidate& c : candidates) {
      bool known = false;
      for (const ServerCandidate& s : e.candidates) known = known || s.name == c.name;
      if (!known) AddServerCandidate(server_, c.name, c.writeIn);
    }
  } catch (const NetworkError& e) {
    dropServer(e.message());
  }
}

void NetworkStation::publishRunOpen(bool open) {
  if (!server_.isOpen() || link_.address.login != kOrganiserLogin) return;
  try {
    SetServerRunOpen(server_, open);
  } catch (const NetworkError& e) {
    dropServer(e.message());
  }
}

void NetworkStation::publish() {
  Q_EMIT statusChanged(status_);
}

}  // namespace qm
