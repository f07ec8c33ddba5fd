// 系统 → 联网计票: the window's side of counting with other stations on a
// server. The link itself runs in its own thread (NetworkStation); here the
// window starts it, follows what it reports, and keeps the local list and
// run in step with the server's.
#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QUuid>

#include "app/operator_console.h"
#include "candidates/candidate_list.h"
#include "display/results_chart.h"
#include "display/station_row.h"
#include "settings/election_facts.h"
#include "tally/elected.h"
#include "network/network_dialog.h"
#include "network/network_station.h"

namespace qm {

namespace keys {
// Where the election is on the server; never the password.
inline constexpr TextKey NetServer{"NetServer", ""};
inline constexpr IntKey NetPort{"NetPort", 5432};
inline constexpr TextKey NetElection{"NetElection", ""};
inline constexpr TextKey NetStation{"NetStation", ""};
inline constexpr BoolKey NetOrganiser{"NetOrganiser", false};
inline constexpr TextKey NetMachine{"NetMachine", ""};
// The chart shows this station's own ballots only (本站), not all (全部).
inline constexpr BoolKey NetOwnOnly{"NetOwnOnly", false};
}  // namespace keys

namespace {

// Runs work that talks to the server in a thread of its own while the
// window keeps painting.
template <typename F>
void RunOffGui(F f) {
  QThread* t = QThread::create(std::move(f));
  QEventLoop loop;
  QObject::connect(t, &QThread::finished, &loop, &QEventLoop::quit);
  t->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  t->wait();
  delete t;
}

QStringList CandidateNames(const std::vector<Candidate>& list) {
  QStringList out;
  for (const Candidate& c : list) out << c.name;
  return out;
}

}  // namespace

class NetworkPanel : public QObject, public NetworkDialogHost {
 public:
  explicit NetworkPanel(OperatorConsole& w) : QObject(&w), w_(w) {
    row_ = new StationRow(w.projector);
    row_->hide();
    w.stationRow = row_;
    w.projector->setStationRow(row_);
    ownOnly_ = w.settings().read(keys::NetOwnOnly);
    ownOnlyAction_ = new QAction(QStringLiteral("图表只显示本站选票"), &w);
    ownOnlyAction_->setObjectName(QStringLiteral("networkOwnOnlyAction"));
    ownOnlyAction_->setCheckable(true);
    ownOnlyAction_->setChecked(ownOnly_);
    connect(ownOnlyAction_, &QAction::triggered, this, [this](bool on) { setOwnOnly(on); });
    withdrawAction_ = new QAction(QStringLiteral("撤回计票点…"), &w);
    withdrawAction_->setObjectName(QStringLiteral("networkWithdrawAction"));
    connect(withdrawAction_, &QAction::triggered, this,
            [this] { w_.guard([this] { withdrawStation(w_.prompter()); }); });
    for (QAction* a : {ownOnlyAction_, withdrawAction_}) {
      w.systemMenu->insertAction(w.helpAction, a);
      a->setVisible(false);
    }
    connect(&w.session(), &CountingSession::changed, this, [this](CountingSession::Changes what) {
      if (!link_) return;
      if (what & CountingSession::TallyChanged) {
        QMetaObject::invokeMethod(link_, &NetworkStation::localChanged, Qt::QueuedConnection);
        if (organiser_) {
          std::vector<ServerCandidate> list;
          for (const Candidate& c : w_.session().snapshot().candidates) list.push_back({c.id, c.name, c.writeIn});
          QMetaObject::invokeMethod(
              link_, [l = link_, list] { l->publishCandidates(list); }, Qt::QueuedConnection);
        }
      }
      if ((what & CountingSession::PhaseChanged) && organiser_ &&
          w_.session().phase() == RunPhase::Ended) {
        QMetaObject::invokeMethod(
            link_, [l = link_] { l->publishRunOpen(false); }, Qt::QueuedConnection);
      }
    });
  }
  ~NetworkPanel() override { stopLink(); }

  NetworkDialog::Stored stored() const {
    Settings& s = w_.settings();
    return {s.read(keys::NetOrganiser),
            {s.read(keys::NetServer), s.read(keys::NetPort), s.read(keys::NetElection), QString()},
            s.read(keys::NetStation)};
  }

  QString connectNetwork(bool organiser, const ServerAddress& address, const QString& station,
                         const QString& password) override {
    QString error;
    ServerElection server;
    const TallySnapshot& snap = w_.session().snapshot();
    ElectionSetup setup{address.election, station, w_.runState().seats, {}};
    for (const Candidate& c : snap.candidates)
      setup.candidates.push_back({c.id, c.name, c.writeIn});
    const QString machine = machineKey();
    RunOffGui([&] {
      try {
        if (organiser) {
          ServerConnection admin = ServerConnection::open(address, password, kServerAdminDatabase);
          try {
            CreateElection(admin, address, password, setup);
          } catch (const NetworkError& e) {
            // The organiser coming back to an election made earlier.
            if (e.kind() != NetworkError::Kind::Refused) throw;
          }
        }
        ServerConnection e = ServerConnection::open(address, password);
        ClaimStation(e, machine);
        server = ReadServerElection(e);
      } catch (const NetworkError& e) {
        error = e.message();
      } catch (const DbError& e) {
        error = e.message();
      }
    });
    if (!error.isEmpty()) return error;
    // A failed attempt leaves the link there was; this one replaces it.
    stopLink();
    // The server knows this computer by its key now: kept, whatever follows.
    w_.settings().write(keys::NetMachine, machine);
    error = alignLocalElection(server);
    if (!error.isEmpty()) return error;
    Settings& s = w_.settings();
    s.write(keys::NetOrganiser, organiser);
    s.write(keys::NetServer, address.host);
    s.write(keys::NetPort, address.port);
    s.write(keys::NetElection, address.election);
    s.write(keys::NetStation, station);
    organiser_ = organiser;
    adminAddress_ = address;
    organiserPassword_ = organiser ? password : QString();
    startLink(address, machine, password);
    return {};
  }

  QString addNetworkStation(const QString& name, const QString& password) override {
    if (!organiser_ || !link_) return QStringLiteral("请先以组织者身份创建选举。");
    return asOrganiser([&](ServerConnection& admin, ServerConnection& election) {
      AddStation(admin, election, name, password);
    });
  }

  // Runs one organiser's change on the server, away from the window's
  // thread, on the server's administration database and the election's;
  // returns what went wrong, or nothing.
  template <typename F>
  QString asOrganiser(F change) {
    QString error;
    RunOffGui([&] {
      try {
        ServerConnection admin =
            ServerConnection::open(adminAddress_, organiserPassword_, kServerAdminDatabase);
        ServerConnection election = ServerConnection::open(adminAddress_, organiserPassword_);
        change(admin, election);
      } catch (const NetworkError& e) {
        error = e.message();
      }
    });
    return error;
  }

  void disconnectNetwork() override {
    stopLink();
    Settings& s = w_.settings();
    s.write(keys::NetElection, QString());
    status_ = {};
    render();
    w_.renderTally();
  }

  // What the chart shows: everything, or this station's own ballots.
  const TallySnapshot& shown() {
    const TallySnapshot& all = w_.session().snapshot();
    if (!link_ || !ownOnly_) return all;
    Election& e = w_.session().election();
    if (!e.tableExists(QStringLiteral("detail"))) return all;
    own_ = all;
    // Counted again only when the file changed.
    const auto stamp = e.changeMark();
    if (!ownKnown_ || stamp != ownStamp_) {
      ownCandidates_ = e.ownCandidates(&ownCounters_);
      ownStamp_ = e.changeMark();
      ownKnown_ = true;
    }
    own_.candidates = ownCandidates_;
    own_.counters = ownCounters_;
    // The elected follow what is shown; the over-issued warning stays the
    // whole election's.
    if (own_.showElected) {
      std::vector<int> yes;
      for (const Candidate& c : own_.candidates) yes.push_back(c.yes);
      own_.outcome = DecideOutcome(
          yes, RuleOf(w_.runState().seats, ReadElectionFacts(w_.settings()), ownCounters_.total));
    }
    return own_;
  }

  // Before the organiser ends the run: stations that may not have sent
  // everything are named, and the answer is 否 unless chosen.
  bool allowsEnd(Prompter& prompter) {
    if (!link_ || !organiser_) return true;
    const QString behind = StationsBehindText(status_);
    if (behind.isEmpty()) return true;
    return prompter.ask(behind, QStringLiteral("提示"), Prompter::Icon::Warning,
                        Prompter::Buttons::YesNo, Prompter::Answer::No) == Prompter::Answer::Yes;
  }

  QString networkStatusText() const override {
    if (!link_) return QStringLiteral("未联网：本机单独计票。");
    if (status_.station.isEmpty() && status_.problem.isEmpty()) {
      return QStringLiteral("已加入，正在连接服务器……");
    }
    return statusText(true);
  }

  // At start-up: a station that was on the network asks for its password.
  void resume(Prompter& prompter) {
    if (w_.settings().read(keys::NetElection).isEmpty()) return;
    NetworkDialog d(*this, stored(), &w_);
    prompter.execDialog(d);
  }

  void open(Prompter& prompter) {
    NetworkDialog d(*this, stored(), &w_);
    prompter.execDialog(d);
  }

 private:
  // The key that claims a station for this computer; written to qm.ini
  // only once a join succeeded.
  QString machineKey() {
    QString key = w_.settings().read(keys::NetMachine);
    if (key.isEmpty()) key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return key;
  }

  // The local list must be the server's: a station without ballots takes
  // the server's list and opens the run; one with other ballots is refused.
  QString alignLocalElection(const ServerElection& server) {
    CountingSession& session = w_.session();
    QStringList serverNames;
    for (const ServerCandidate& c : server.candidates) serverNames << c.name;
    const QStringList localNames = CandidateNames(session.snapshot().candidates);
    QStringList columns;
    if (session.election().tableExists(QStringLiteral("detail"))) {
      session.election().loadDetailColumns();
      columns = session.election().detailColumns().mid(1);
    }
    if (localNames == serverNames && columns == serverNames && session.runOpen()) return {};
    const bool hasBallots = session.election().tableExists(QStringLiteral("detail")) &&
                            session.election().ballotCount() > 0;
    if (hasBallots && columns != serverNames) {
      return QStringLiteral(
          "本站已有选票，且候选人名单与服务器上的不一致，无法加入。\n"
          "请在另一个程序文件夹中加入，或先清零。");
    }
    if (session.runOpen() && columns == serverNames) return {};
    if (session.runOpen() || session.phase() == RunPhase::Ended) {
      return QStringLiteral("本站的唱票已经开始或结束，候选人名单与服务器上的不一致，无法加入。");
    }
    // No run here yet: the server's list and seats, then a new run.
    Database& db = session.election().db();
    ClearCandidates(session.election());
    {
      Transaction t(db);
      for (const ServerCandidate& c : server.candidates) {
        db.exec(
            QStringLiteral("insert into abc (id, xm, zc, bzc, qq, nxr) values (?, ?, 0, 0, 0, ?)"),
            {c.id, c.name, c.writeIn ? 1 : 0});
      }
      t.commit();
    }
    w_.settings().write(keys::Seats, server.seats);
    session.readSettings();
    session.reload();
    const CountingSession::StartCheck check = session.checkStart(true);
    if (check.refusal) return check.refusal.text;
    const SessionMessage m = session.startRun();
    if (m) return m.text;
    w_.buttonRebuildTimer.start();
    return {};
  }

  void startLink(const ServerAddress& address, const QString& machine, const QString& password) {
    thread_ = new QThread(this);
    link_ = new NetworkStation({address, machine, w_.programDir() + QStringLiteral("qm.mdb")},
                               password);
    link_->moveToThread(thread_);
    connect(thread_, &QThread::finished, link_, &QObject::deleteLater);
    connect(link_, &NetworkStation::statusChanged, this, [this](const NetworkStatus& s) {
      status_ = s;
      render();
    });
    connect(link_, &NetworkStation::ballotsTakenIn, this,
            [this](int, int) { w_.guard([this] { w_.session().reload(); }); });
    connect(link_, &NetworkStation::candidatesChanged, this,
            [this](const std::vector<ServerCandidate>& list, bool runOpen) {
              w_.guard([&] { followServer(list, runOpen); });
            });
    thread_->start();
    QMetaObject::invokeMethod(link_, &NetworkStation::start, Qt::QueuedConnection);
    ownKnown_ = false;
    render();
    w_.renderTally();
  }

  void stopLink() {
    if (!thread_) return;
    QMetaObject::invokeMethod(link_, &NetworkStation::stop, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    link_ = nullptr;
  }

  // A candidate the organiser added reaches this station's list (its button
  // comes with the next rebuild, as for one added here); the organiser's
  // end ends the run here too.
  void followServer(const std::vector<ServerCandidate>& list, bool runOpen) {
    CountingSession& session = w_.session();
    if (organiser_ || !session.runOpen()) return;
    const QStringList local = CandidateNames(session.snapshot().candidates);
    bool added = false;
    for (const ServerCandidate& c : list) {
      if (local.contains(c.name)) continue;
      bool ok = false;
      session.addCandidate(c.name, c.writeIn, &ok);
      added = added || ok;
    }
    if (added) {
      w_.buttonRebuildTimer.start();
      QMetaObject::invokeMethod(link_, &NetworkStation::localChanged, Qt::QueuedConnection);
    }
    if (!runOpen) session.endRun();
  }

  void setOwnOnly(bool on) {
    ownOnly_ = on;
    ownKnown_ = false;
    ownOnlyAction_->setChecked(on);
    w_.settings().write(keys::NetOwnOnly, on);
    render();
    w_.renderTally();
  }

  // The organiser takes a station out of the election: its ballots are
  // withdrawn on the server, and every station's chart follows.
  void withdrawStation(Prompter& prompter) {
    if (!organiser_ || !link_) return;
    QStringList names;
    for (const ServerStation& s : status_.stations)
      if (!s.withdrawn && s.name != status_.station) names << s.name;
    if (names.isEmpty()) {
      prompter.message(QStringLiteral("没有可以撤回的计票点。"));
      return;
    }
    const std::optional<QString> name =
        prompter.input(QStringLiteral("撤回计票点"),
                       QStringLiteral("撤回哪个计票点？（%1）").arg(names.join(QStringLiteral("、"))),
                       names.size() == 1 ? names.first() : QString());
    if (!name || name->trimmed().isEmpty()) return;
    const QString chosen = name->trimmed();
    if (!names.contains(chosen)) {
      prompter.error(QStringLiteral("没有名为“%1”的计票点。").arg(chosen));
      return;
    }
    int ballots = 0;
    for (const ServerStation& s : status_.stations)
      if (s.name == chosen) ballots = s.ballots;
    if (prompter.ask(QStringLiteral("撤回计票点“%1”？\n\n它送到服务器的 %2 张选票将从所有计票点的统计中撤销，"
                                    "该站也不能再登录。此操作不能恢复。")
                         .arg(chosen)
                         .arg(ballots),
                     QStringLiteral("撤回计票点"), Prompter::Icon::Warning,
                     Prompter::Buttons::YesNo, Prompter::Answer::No) != Prompter::Answer::Yes) {
      return;
    }
    const QString error = asOrganiser([&](ServerConnection& admin, ServerConnection& election) {
      WithdrawServerStation(admin, election, chosen);
    });
    if (!error.isEmpty()) {
      prompter.error(error);
      return;
    }
    // The withdrawals come down as any other change.
    QMetaObject::invokeMethod(link_, &NetworkStation::localChanged, Qt::QueuedConnection);
  }

  QString statusText(bool withProblem) const {
    QStringList parts;
    parts << (status_.online ? QStringLiteral("联网") : QStringLiteral("离线"));
    if (!status_.station.isEmpty()) parts << QStringLiteral("本站：") + status_.station;
    for (const ServerStation& s : status_.stations) {
      if (s.withdrawn) continue;
      parts << QStringLiteral("%1 %2%3").arg(s.name).arg(s.ballots).arg(
          s.connected ? QString() : QStringLiteral("（离线）"));
    }
    if (status_.unsent > 0) parts << QStringLiteral("待发送 %1").arg(status_.unsent);
    QString text = parts.join(QStringLiteral("　"));
    if (withProblem && !status_.online && !status_.problem.isEmpty()) {
      text += QLatin1Char('\n') + status_.problem;
    }
    return text;
  }

  void render() {
    const bool on = link_ != nullptr;
    ownOnlyAction_->setVisible(on);
    withdrawAction_->setVisible(on && organiser_);
    if (!on) {
      if (!row_->isHidden()) {
        row_->hide();
        w_.projector->relayout();
      }
      return;
    }
    StationRowState st;
    st.online = status_.online;
    st.ownOnly = ownOnly_;
    st.unsent = status_.unsent;
    for (const ServerStation& s : status_.stations) {
      if (s.withdrawn) continue;
      const bool self = s.name == status_.station;
      st.stations.push_back({s.name, s.ballots, self ? status_.online : s.connected, self});
    }
    row_->setState(st);
    row_->setToolTip(statusText(true));
    if (row_->isHidden()) {
      row_->show();
      w_.projector->relayout();
    }
  }

  OperatorConsole& w_;
  StationRow* row_ = nullptr;
  QAction* ownOnlyAction_ = nullptr;
  QAction* withdrawAction_ = nullptr;
  bool ownOnly_ = false;
  // This station's own ballots, counted when the file last changed.
  TallySnapshot own_;
  std::vector<Candidate> ownCandidates_;
  BallotCounters ownCounters_;
  std::pair<qint64, qint64> ownStamp_{-1, -1};
  bool ownKnown_ = false;
  QThread* thread_ = nullptr;
  NetworkStation* link_ = nullptr;
  NetworkStatus status_;
  bool organiser_ = false;
  ServerAddress adminAddress_;
  QString organiserPassword_;  // in memory only, for adding stations
};

void OperatorConsole::openNetwork() {
  if (!network_) network_ = new NetworkPanel(*this);
  network_->open(prompter_);
}

const TallySnapshot& OperatorConsole::shownSnapshot() const {
  return network_ ? network_->shown() : session_->snapshot();
}

bool OperatorConsole::networkAllowsEnd() {
  return network_ ? network_->allowsEnd(prompter_) : true;
}

void OperatorConsole::resumeNetwork() {
  if (settings_->read(keys::NetElection).isEmpty()) return;
  if (!network_) network_ = new NetworkPanel(*this);
  network_->resume(prompter_);
}

}  // namespace qm
