// Stations counting at once, each with its link in its own thread as the
// program runs it: every station's file ends with the whole election, equal
// to a recount; a station killed mid-send loses and doubles nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "network/network_station.h"
#include "network/pg_test_server.h"
#include "support/test_util.h"
#include "tally/election.h"

namespace qm {
namespace {

using test::PgTestServer;
using test::ProgramFolder;

// Doubles as the database part of every address the tests log in to, and must equal the name given
// to CreateElection.
const QString kElection = QStringLiteral("live");
const QStringList kNames = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};

// Each test gets its own server with an empty election. Members are destroyed in reverse order, so
// both connections close before the server that serves them stops.
class LiveStations : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(server_.start(&error)) << error.toStdString();
    admin_ = ServerConnection::open(server_.organiser(), server_.organiserPassword(),
                                    kServerAdminDatabase);
    ElectionSetup setup{kElection, QStringLiteral("主席台"), 2, {}};
    for (int i = 0; i < kNames.size(); ++i) setup.candidates.push_back({i + 1, kNames[i], false});
    // The election has to exist before the organiser can log in to it, so organiser_ is opened
    // only after this call.
    CreateElection(admin_, server_.organiser(), server_.organiserPassword(), setup);
    organiser_ = ServerConnection::open(server_.organiser(kElection), server_.organiserPassword());
  }
  ServerAddress Address(const QString& station) {
    return {server_.host(), server_.port(), kElection, StationLogin(kElection, station)};
  }
  // A station's program folder with the election's list and an open run.
  static void Prepare(ProgramFolder& f) {
    f.addCandidates(kNames);
    // This Election lives only inside Prepare; the file it leaves behind is opened again by
    // whoever counts or sends.
    Election e(f.open());
    ASSERT_TRUE(e.createDetailTable());
  }

  PgTestServer server_;
  ServerConnection admin_;
  ServerConnection organiser_;
};

TEST_F(LiveStations, ThreeStationsCountingAtOnceEndWithTheRecountEverywhere) {
  constexpr int kStations = 3, kBallots = 60;
  struct Running {
    ProgramFolder folder;
    std::unique_ptr<Election> counter;  // the GUI's connection
    QThread thread;
    NetworkStation* link = nullptr;
    // Written on the link's thread through the direct connection below, so no other thread may
    // read it before wait() has returned.
    NetworkStatus status;
  };
  std::vector<std::unique_ptr<Running>> st;
  for (int i = 0; i < kStations; ++i) {
    auto r = std::make_unique<Running>();
    const QString name = QStringLiteral("计票点%1").arg(i + 1);
    const QString password = QStringLiteral("live-password-%1").arg(i);
    AddStation(admin_, organiser_, name, password);
    Prepare(r->folder);
    r->counter = std::make_unique<Election>(r->folder.open());
    // Created without a parent, because moveToThread refuses an object that has one.
    r->link = new NetworkStation({Address(name), name, r->folder.dbPath()}, password);
    r->link->moveToThread(&r->thread);
    // Deferred deletions are still carried out as a thread finishes, so the link is destroyed on
    // its own thread.
    QObject::connect(&r->thread, &QThread::finished, r->link, &QObject::deleteLater);
    // The lambda keeps a plain pointer: moving r into st moves only the unique_ptr, and the
    // Running stays where it is.
    QObject::connect(
        r->link, &NetworkStation::statusChanged, r->link,
        [p = r.get()](const NetworkStatus& s) { p->status = s; }, Qt::DirectConnection);
    r->thread.start();
    // Queued, so start runs inside the thread's event loop and what it creates belongs to that
    // thread.
    QMetaObject::invokeMethod(r->link, &NetworkStation::start, Qt::QueuedConnection);
    st.push_back(std::move(r));
  }
  // All stations confirm at the same time; ballot k of each station marks
  // candidate k % 3 yes (valid) or, every seventh, all three (invalid).
  std::vector<int> expectedYes(kNames.size(), 0);
  for (int k = 0; k < kBallots; ++k) {
    for (auto& r : st) {
      std::vector<int> marks(kNames.size(), 2);
      if (k % 7 == 0) {
        std::fill(marks.begin(), marks.end(), 1);
        r->counter->storeBallots(BallotType::Invalid, marks, 1);
      } else {
        marks[k % 3] = 1;
        ++expectedYes[k % 3];
        r->counter->storeBallots(BallotType::Valid, marks, 1);
      }
      // Queued, so storing the next ballot does not wait for the link's network work.
      QMetaObject::invokeMethod(r->link, &NetworkStation::localChanged, Qt::QueuedConnection);
    }
    QCoreApplication::processEvents();
  }
  QElapsedTimer t;
  t.start();
  // A station stores only 60 ballots itself, so it reaches 180 only with the other two stations'
  // ballots. The comparison is exact: a doubled ballot keeps this false and the wait runs out.
  auto settled = [&] {
    for (auto& r : st) {
      if (r->counter->ballotCount() != kStations * kBallots) return false;
    }
    return true;
  };
  while (!settled() && t.elapsed() < 60000) QThread::msleep(50);
  // The threads stop before the assertion, because a failed ASSERT leaves the test at once and a
  // QThread must not be destroyed while it runs.
  for (auto& r : st) {
    r->thread.quit();
    r->thread.wait();
  }
  ASSERT_TRUE(settled()) << "the stations did not reach the whole election within a minute";
  for (auto& r : st) {
    Election& e = *r->counter;
    e.invalidateTally();
    EXPECT_EQ(e.countBallots().total, kStations * kBallots);
    // Invalid ballots are k = 0, 7, ... 56, nine per station; (60 + 6) / 7 gives 9, the division
    // rounded up, so 27 in all.
    EXPECT_EQ(e.countBallots().invalid, kStations * ((kBallots + 6) / 7));
    const std::vector<Candidate> c = e.candidates();
    // Each candidate has 20 of the 60 turns and loses three to invalid ballots (candidate 0 loses
    // k = 0, 21, 42), which leaves 17 per station and 51 in all.
    for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].yes, expectedYes[i]);
  }
  EXPECT_EQ(organiser_.scalar(QStringLiteral("select count(*) from ballots")).toInt(),
            kStations * kBallots);
}

TEST_F(LiveStations, StationKilledMidSendLosesAndDoublesNothing) {
  const QString name = QStringLiteral("断电的计票点");
  const QString password = QStringLiteral("killed-station-pw");
  AddStation(admin_, organiser_, name, password);
  ProgramFolder f;
  Prepare(f);
  // QM_BINARY_DIR must name the build folder; without it the path starts at /tests and
  // waitForStarted fails.
  const QString sender =
      qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/tests/qm_station_sender");
  const QStringList args = {f.dbPath(), server_.host(), QString::number(server_.port()), kElection,
                            name};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QM_TEST_PASSWORD"), password);
  int lastStored = 0;
  for (int kill = 0; kill < 5; ++kill) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(sender, args);
    ASSERT_TRUE(p.waitForStarted());
    // Let it store and send a while, then cut it off wherever it is.
    QElapsedTimer t;
    t.start();
    QByteArray out;
    // The running time grows from 400 ms to 1000 ms over the five rounds, so the kill falls at
    // different points of the work.
    while (t.elapsed() < 400 + 150 * kill && p.state() == QProcess::Running) {
      p.waitForReadyRead(50);
      out += p.readAllStandardOutput();
    }
    // A sender that had already ended by itself would make the kill prove nothing.
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    // What the sender wrote just before it died is still in the pipe and belongs to its last
    // report.
    out += p.readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    const int stored = lines.last().split(' ').value(1).toInt();
    ASSERT_GE(stored, lastStored);
    lastStored = stored;
    // Nothing it reported stored is missing from its file.
    Election e(f.open());
    // At least, not exactly: the sender can be killed after storing a ballot and before reporting
    // it.
    EXPECT_GE(e.ballotCount(), stored);
  }
  // Started again, it sends what the server did not get, once.
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(sender, args + QStringList{QStringLiteral("--send-only")});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  Election e(f.open());
  EXPECT_EQ(
      organiser_.scalar(QStringLiteral("select count(*) from ballots where station = ?"), {name})
          .toInt(),
      e.ballotCount());
  // This station is the only one that sends, so its row count and the count of distinct uids must
  // both equal the file's; a ballot entered twice would break one of them.
  EXPECT_EQ(organiser_.scalar(QStringLiteral("select count(distinct uid) from ballots")).toInt(),
            e.ballotCount());
}

}  // namespace
}  // namespace qm
