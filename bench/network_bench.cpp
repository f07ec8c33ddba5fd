// Counting on the network, on loopback against a throwaway server: what
// sending costs the confirm (it is not on its path), and how soon a ballot
// confirmed at one station is in another station's file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

#include "db/schema.h"
#include "network/network_station.h"
#include "network/pg_test_server.h"
#include "tally/election.h"

namespace qm {
namespace {

constexpr int kCandidates = 200;
const QString kElection = QStringLiteral("bench");

// The server with the election and two stations, made once.
struct Setup {
  test::PgTestServer server;
  bool ok = false;
  Setup() {
    QString error;
    if (!server.start(&error)) {
      qWarning("%s", qPrintable(error));
      return;
    }
    ServerConnection admin = ServerConnection::open(server.organiser(), server.organiserPassword(),
                                                    kServerAdminDatabase);
    ElectionSetup s{kElection, QStringLiteral("主席台"), 100, {}};
    for (int i = 0; i < kCandidates; ++i)
      s.candidates.push_back({i + 1, QStringLiteral("候选人%1").arg(i + 1), false});
    CreateElection(admin, server.organiser(), server.organiserPassword(), s);
    ServerConnection e =
        ServerConnection::open(server.organiser(kElection), server.organiserPassword());
    AddStation(admin, e, QStringLiteral("A"), QStringLiteral("station-a-pw"));
    AddStation(admin, e, QStringLiteral("B"), QStringLiteral("station-b-pw"));
    ok = true;
  }
  ServerAddress station(const QString& name) {
    return {server.host(), server.port(), kElection, StationLogin(kElection, name)};
  }
};
Setup& Shared() {
  static Setup s;
  return s;
}

// A station's folder with the election's list and an open run.
struct Folder {
  QTemporaryDir dir;
  QString path() const { return dir.path() + QStringLiteral("/qm.mdb"); }
  Folder() {
    Database db = Database::create(path());
    db.exec(QString::fromUtf8(kCreateAbcSql));
    for (int i = 0; i < kCandidates; ++i) {
      db.exec(QStringLiteral("insert into abc(id,xm) values(?,?)"),
              {i + 1, QStringLiteral("候选人%1").arg(i + 1)});
    }
    Election e(std::move(db));
    e.createDetailTable();
  }
};

// A station's link in its own thread, as the program runs it.
struct Link {
  QThread thread;
  NetworkStation* station;
  Link(const ServerAddress& a, const QString& password, const QString& file) {
    station = new NetworkStation({a, a.login, file}, password);
    station->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, station, &QObject::deleteLater);
    thread.start();
    QMetaObject::invokeMethod(station, &NetworkStation::start, Qt::QueuedConnection);
  }
  ~Link() {
    thread.quit();
    thread.wait();
  }
};

std::vector<int> Marks(int k) {
  std::vector<int> m(kCandidates, 2);
  m[k % kCandidates] = 1;
  m[(k * 7) % kCandidates] = 1;
  return m;
}

// Confirming one ballot (store and recount), with the link off or on.
void BM_Confirm(benchmark::State& state) {
  const bool online = state.range(0) == 1;
  if (online && !Shared().ok) {
    state.SkipWithError("no server");
    return;
  }
  Folder f;
  Election e(Database::open(f.path()));
  std::unique_ptr<Link> link;
  if (online) {
    link = std::make_unique<Link>(Shared().station(QStringLiteral("A")),
                                  QStringLiteral("station-a-pw"), f.path());
    QThread::msleep(1500);  // connected
  }
  int k = 0;
  for (auto _ : state) {
    e.storeBallots(BallotType::Valid, Marks(k++), 1);
    if (link)
      QMetaObject::invokeMethod(link->station, &NetworkStation::localChanged, Qt::QueuedConnection);
  }
  state.SetLabel(online ? "network on" : "network off");
}
BENCHMARK(BM_Confirm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(500);

// From a confirm at station A to the ballot in station B's file, per ballot.
void BM_ConfirmToOtherStation(benchmark::State& state) {
  if (!Shared().ok) {
    state.SkipWithError("no server");
    return;
  }
  Folder fa, fb;
  Election a(Database::open(fa.path()));
  Link la(Shared().station(QStringLiteral("A")), QStringLiteral("station-a-pw"), fa.path());
  Link lb(Shared().station(QStringLiteral("B")), QStringLiteral("station-b-pw"), fb.path());
  std::atomic<int> arrived{0};
  QObject::connect(
      lb.station, &NetworkStation::ballotsTakenIn, lb.station,
      [&](int added, int) { arrived += added; }, Qt::DirectConnection);
  QThread::msleep(2500);
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    const int before = arrived.load();
    QElapsedTimer t;
    t.start();
    a.storeBallots(BallotType::Valid, Marks(k++), 1);
    QMetaObject::invokeMethod(la.station, &NetworkStation::localChanged, Qt::QueuedConnection);
    while (arrived.load() == before && t.elapsed() < 5000) QThread::usleep(200);
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_ConfirmToOtherStation)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
