// Stations exchanging ballots through a real server: whatever the order of
// stores, undos, sends, reads, replays and server restarts, every station
// ends up with the same election, equal to a recount of what was stored and
// not withdrawn, with no ballot lost or doubled.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <map>
#include <random>

#include "network/ballot_exchange.h"
#include "network/pg_test_server.h"
#include "support/test_util.h"
#include "tally/election.h"

namespace qm {
namespace {

using test::PgTestServer;
using test::ProgramFolder;

const QStringList kNames = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("X")};

// One station: its own program folder and file, its login on the server.
struct Station {
  QString name;
  QString password;
  ProgramFolder folder;
  std::unique_ptr<Election> election;
  std::unique_ptr<BallotExchange> exchange;
  ServerConnection server;
  std::vector<std::vector<int>> own;  // the model: own ballots stored and not undone, in order
};

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(server_.start(&error)) << error.toStdString();
    ServerConnection admin = ServerConnection::open(
        server_.organiser(), server_.organiserPassword(), kServerAdminDatabase);
    ElectionSetup setup;
    setup.election = QStringLiteral("exchange");
    setup.organiserStation = QStringLiteral("主席台");
    setup.seats = 2;
    for (int i = 0; i < kNames.size(); ++i) setup.candidates.push_back({i + 1, kNames[i], false});
    CreateElection(admin, server_.organiser(), server_.organiserPassword(), setup);
    ServerConnection organiser =
        ServerConnection::open(server_.organiser(setup.election), server_.organiserPassword());
    for (int i = 0; i < 3; ++i) {
      auto s = std::make_unique<Station>();
      s->name = QStringLiteral("计票点%1").arg(i + 1);
      s->password = QStringLiteral("password-%1-secret").arg(i + 1);
      AddStation(admin, organiser, s->name, s->password);
      s->folder.addCandidates(kNames);
      s->election = std::make_unique<Election>(s->folder.open());
      ASSERT_TRUE(s->election->createDetailTable());
      s->exchange = std::make_unique<BallotExchange>(*s->election);
      stations_.push_back(std::move(s));
    }
  }

  // Connects when needed; false while the server is away.
  bool Connect(Station& s) {
    if (s.server.isOpen()) return true;
    try {
      s.server = ServerConnection::open({server_.host(), server_.port(), QStringLiteral("exchange"),
                                         StationLogin(QStringLiteral("exchange"), s.name)},
                                        s.password);
      ClaimStation(s.server, s.name);
      s.exchange->forgetServer();
      return true;
    } catch (const NetworkError& e) {
      EXPECT_EQ(e.kind(), NetworkError::Kind::Unreachable) << e.message().toStdString();
      return false;
    }
  }
  template <typename F>
  void OnServer(Station& s, F f) {
    if (!Connect(s)) return;
    try {
      f();
    } catch (const NetworkError& e) {
      EXPECT_EQ(e.kind(), NetworkError::Kind::Unreachable) << e.message().toStdString();
      s.server.close();
    }
  }

  // Brings every station up to date (the server running).
  void Settle() {
    // A connection from before a restart fails once, then reconnects.
    for (int round = 0; round < 3; ++round) {
      for (auto& s : stations_) OnServer(*s, [&] { s->exchange->send(s->server); });
      for (auto& s : stations_) OnServer(*s, [&] { s->exchange->receive(s->server); });
    }
  }

  // Every station holds exactly the ballots of the model, each once.
  void ExpectAllEqualTheModel() {
    std::vector<int> yes(kNames.size(), 0);
    int total = 0;
    for (auto& s : stations_) {
      for (const auto& marks : s->own) {
        ++total;
        // Only a valid ballot's marks count for the candidates.
        if (std::count(marks.begin(), marks.end(), 1) > 2) continue;
        for (size_t i = 0; i < marks.size(); ++i) yes[i] += marks[i] == 1;
      }
    }
    for (auto& s : stations_) {
      Election& e = *s->election;
      // The counts kept while taking ballots in are those of a recount.
      const std::vector<Candidate> kept = e.candidates();
      Election recount(s->folder.open());
      recount.recountCandidates();
      EXPECT_EQ(recount.candidates(), kept) << s->name.toStdString();
      e.invalidateTally();
      EXPECT_EQ(e.countBallots().total, total) << s->name.toStdString();
      EXPECT_EQ(e.db().scalarInt(
                    QStringLiteral("select count(*) - count(distinct uid) from ballot_identity")),
                0);
      const std::vector<Candidate> c = e.candidates();
      for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].yes, yes[i]) << s->name.toStdString() << " " << c[i].name.toStdString();
      }
    }
  }

  PgTestServer server_;
  std::vector<std::unique_ptr<Station>> stations_;
};

TEST_F(Exchange, EveryOrderOfEventsEndsInTheSameElectionAtEveryStation) {
  for (int seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    SCOPED_TRACE(seed);
    for (int step = 0; step < 120; ++step) {
      Station& s = *stations_[rng() % stations_.size()];
      const int what = int(rng() % 100);
      if (what < 45) {
        std::vector<int> marks(kNames.size());
        for (int& m : marks) m = int(rng() % 3);
        const int n = rng() % 8 == 0 ? 3 : 1;
        const int yes = int(std::count(marks.begin(), marks.end(), 1));
        const BallotType type = yes == 0  ? BallotType::Abstained
                                : yes > 2 ? BallotType::Invalid
                                          : BallotType::Valid;
        if (type == BallotType::Abstained) std::fill(marks.begin(), marks.end(), 0);
        ASSERT_TRUE(s.election->storeBallots(type, marks, n));
        for (int i = 0; i < n; ++i)
          s.own.push_back(type == BallotType::Abstained ? std::vector<int>(kNames.size(), 0)
                                                        : marks);
      } else if (what < 52) {
        if (s.election->undoLastOwnBallot()) s.own.pop_back();
      } else if (what < 70) {
        OnServer(s, [&] { s.exchange->send(s.server); });
      } else if (what < 88) {
        OnServer(s, [&] { s.exchange->receive(s.server); });
      } else if (what < 93) {
        // A replay: the station forgets what the server confirmed and sends
        // and reads everything again.
        s.exchange->forgetServer();
        OnServer(s, [&] {
          s.exchange->send(s.server);
          s.exchange->receive(s.server);
        });
      } else if (what < 96) {  // the server stops or comes back
        if (server_.running()) {
          ASSERT_TRUE(server_.stop());
        } else {
          ASSERT_TRUE(server_.restart());
        }
      } else {
        s.server.close();  // the network dropped
      }
    }
    if (!server_.running()) {
      ASSERT_TRUE(server_.restart());
    }
    Settle();
    ExpectAllEqualTheModel();
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace qm
