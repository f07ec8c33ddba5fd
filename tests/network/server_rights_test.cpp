// The server decides who may write what: a station adds and withdraws only
// its own ballots, whatever its client sends; logins and errors are told in
// Chinese.
#include <gtest/gtest.h>

#include <QSqlError>

#include "network/election_server.h"
#include "network/pg_test_server.h"

namespace qm {
namespace {

using test::PgTestServer;

// Starts one PostgreSQL server for the whole suite, creates one election with two stations on it,
// and then acts as those stations, through the client's own calls and through raw SQL that goes
// round them. What a test writes stays on the server for the tests after it. The first test counts
// every ballot there, so it has to run before any other test sends some. The later tests use uids
// of their own and look only for those.
const QString kElection = QStringLiteral("2026年换届选举");
const QString kPasswordA = QStringLiteral("第一站-密码-1");
const QString kPasswordB = QStringLiteral("second-station-pw");

// Every ballot has the same marks, origin and time, whatever its uid or type, so a test can
// rebuild the expected marks from Ballot(uid) alone. The station is left unset here.
ServerBallot Ballot(const QString& uid, const QString& type = QStringLiteral("有效票")) {
  ServerBallot b;
  b.uid = uid;
  b.origin = QStringLiteral("run:r/s");
  b.storedAt = QStringLiteral("2026-12-17 09:00:00");
  b.type = type;
  b.marks = {{QStringLiteral("张三"), QStringLiteral("O")},
             {QStringLiteral("李四"), QStringLiteral("X")}};
  return b;
}

// Pads the number with zeros to 32 lower-case hex digits: 0xa1 gives thirty zeros and then "a1".
// Each test picks its own numbers, which keeps its ballots apart from those of the others.
QString Uid(int n) {
  return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

class ServerRights : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PgTestServer;
    QString error;
    // A missing PostgreSQL is a failure: CI installs it.
    ASSERT_TRUE(server_->start(&error, /*withTls=*/true)) << error.toStdString();
    ServerConnection admin = ServerConnection::open(
        server_->organiser(), server_->organiserPassword(), kServerAdminDatabase);
    ElectionSetup setup;
    setup.election = kElection;
    setup.organiserStation = QStringLiteral("主席台");
    setup.seats = 1;
    setup.candidates = {{1, QStringLiteral("张三"), false}, {2, QStringLiteral("李四"), false}};
    CreateElection(admin, server_->organiser(), server_->organiserPassword(), setup);
    // This connection names the election, so it can be opened only after CreateElection has made
    // it. The admin connection above goes to kServerAdminDatabase instead, and AddStation needs
    // both.
    ServerConnection e =
        ServerConnection::open(server_->organiser(kElection), server_->organiserPassword());
    // One station has a Chinese name and password and the other plain ASCII ones, so the logins
    // below go through both forms.
    AddStation(admin, e, QStringLiteral("第一计票点"), kPasswordA);
    AddStation(admin, e, QStringLiteral("second"), kPasswordB);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // A failed ASSERT in SetUpTestSuite only leaves that function and server_ is already set by
    // then, so the pointer alone does not show that the server runs.
    if (!server_ || !server_->running()) GTEST_SKIP() << "server did not start (failed above)";
  }

  // The login is derived from the election and the station's name. The failure tests copy this
  // address and change a single field of it.
  static ServerAddress StationAddress(const QString& station) {
    return {server_->host(), server_->port(), kElection, StationLogin(kElection, station)};
  }
  // Opens a new connection on each call and throws NetworkError when the server refuses the login,
  // so some tests use the call itself as the check.
  static ServerConnection Station(const QString& station, const QString& password) {
    return ServerConnection::open(StationAddress(station), password);
  }

  static PgTestServer* server_;
};
PgTestServer* ServerRights::server_ = nullptr;

TEST_F(ServerRights, StationSendsItsOwnBallotsAndReadsEveryonesOnceEach) {
  ServerConnection a = Station(QStringLiteral("第一计票点"), kPasswordA);
  ServerConnection b = Station(QStringLiteral("second"), kPasswordB);
  EXPECT_TRUE(a.usesTls());
  // Only the machine's name is passed in. The station's name that comes back has to be found from
  // the connection's login.
  EXPECT_EQ(ClaimStation(a, QStringLiteral("machine-a")), QStringLiteral("第一计票点"));
  EXPECT_EQ(ClaimStation(b, QStringLiteral("machine-b")), QStringLiteral("second"));

  const std::vector<ServerBallot> batch = {Ballot(Uid(0xa1)),
                                           Ballot(Uid(0xa2), QStringLiteral("废票"))};
  // The result counts the ballots that were new to the server, not those handed over: the same
  // batch gives 2 the first time and 0 the second.
  EXPECT_EQ(SendBallots(a, batch, {}), 2);
  // A replay, and a retry after a send whose answer was lost, change nothing.
  EXPECT_EQ(SendBallots(a, batch, {}), 0);
  // One ballot out of the earlier batch is also recognised, so repeats are told ballot by ballot
  // and not by the batch as a whole.
  EXPECT_EQ(SendBallots(a, {batch[1]}, {}), 0);
  EXPECT_EQ(SendBallots(b, {Ballot(Uid(0xb1))}, {}), 1);

  // An empty mark reads from the beginning. The reader gets its own ballots too: a1 and a2 from
  // the first station and b1 from the second make 3.
  const ServerChanges all = ReadServerChanges(b, QString());
  ASSERT_EQ(all.ballots.size(), 3u);
  for (const ServerBallot& x : all.ballots) {
    // Ballot() named no station when these were sent, so the name read here was filled in on the
    // way, from the connection that sent each ballot.
    EXPECT_EQ(x.station,
              x.uid == Uid(0xb1) ? QStringLiteral("second") : QStringLiteral("第一计票点"));
    EXPECT_EQ(x.marks, Ballot(x.uid).marks);
  }
  // What was read is not read again; what comes later is.
  EXPECT_TRUE(ReadServerChanges(b, all.next).ballots.empty());
  // A new ballot and a withdrawal go in one send. The withdrawal names no station, yet it is read
  // back below under the sender's name.
  SendBallots(a, {Ballot(Uid(0xa3))},
              {{Uid(0xa1), QString(), QStringLiteral("2026-12-17 09:01:00")}});
  // Reads again from the mark of the first full read. The caller keeps the mark, and the empty
  // read in between has not used it up.
  const ServerChanges later = ReadServerChanges(b, all.next);
  ASSERT_EQ(later.ballots.size(), 1u);
  EXPECT_EQ(later.ballots[0].uid, Uid(0xa3));
  ASSERT_EQ(later.withdrawals.size(), 1u);
  EXPECT_EQ(later.withdrawals[0].station, QStringLiteral("第一计票点"));

  const ServerElection state = ReadServerElection(b);
  EXPECT_EQ(state.candidates.size(), 2u);
  // A station missing from the list would read as 0 through operator[] and so fail the counts
  // below.
  std::map<QString, int> perStation;
  for (const ServerStation& s : state.stations) perStation[s.name] = s.ballots;
  EXPECT_EQ(perStation[QStringLiteral("第一计票点")], 2);  // 3 sent, 1 withdrawn
  EXPECT_EQ(perStation[QStringLiteral("second")], 1);
}

TEST_F(ServerRights, ServerRefusesAStationWritingAnythingNotItsOwn) {
  ServerConnection a = Station(QStringLiteral("第一计票点"), kPasswordA);
  ServerConnection b = Station(QStringLiteral("second"), kPasswordB);
  // This ballot is the target of the attempts below. It has to exist first, and the end of the
  // test checks that it is still there unchanged.
  SendBallots(b, {Ballot(Uid(0xbb01))}, {});
  struct Attempt {
    const char* what;
    QString sql;
    QVariantList binds;
  };
  // The ballots inserted here have uids found nowhere else, and candidate 9 is new beside 1 and 2,
  // so a duplicate key cannot be what stops them.
  const Attempt attempts[] = {
      {"a ballot in another station's name",
       QStringLiteral("insert into ballots (uid, station, type) values (?, 'second', '有效票')"),
       {Uid(0xaa01)}},
      {"a ballot of no station",
       QStringLiteral("insert into ballots (uid, station, type) values (?, '主席台', '有效票')"),
       {Uid(0xaa02)}},
      {"withdrawing another station's ballot",
       QStringLiteral("insert into withdrawals (uid, station) values (?, '第一计票点')"),
       {Uid(0xbb01)}},
      {"changing another station's ballot",
       QStringLiteral("update ballots set type = '废票' where uid = ?"),
       {Uid(0xbb01)}},
      {"deleting a ballot", QStringLiteral("delete from ballots where uid = ?"), {Uid(0xbb01)}},
      {"forging the transaction mark",
       QStringLiteral(
           "insert into ballots (uid, station, type, tx) values (?, '第一计票点', '有效票', '1')"),
       {Uid(0xaa03)}},
      {"changing the list",
       QStringLiteral("insert into candidates (id, name) values (9, ?)"),
       {QStringLiteral("王五")}},
      {"opening the run again", QStringLiteral("update election set run_open = ?"), {true}},
      {"taking over another station",
       QStringLiteral("update stations set login = current_user where name = ?"),
       {QStringLiteral("second")}},
  };
  // All attempts share connection a, so a refused statement must leave it usable for the next one
  // and for the send further down.
  for (const Attempt& t : attempts) {
    try {
      a.exec(t.sql, t.binds);
      ADD_FAILURE() << "the server allowed " << t.what;
    } catch (const NetworkError& e) {
      // A throw alone does not pass: the kind has to be Refused, so a lost connection or a failed
      // login is not taken for a missing right.
      EXPECT_EQ(e.kind(), NetworkError::Kind::Refused)
          << t.what << ": " << e.message().toStdString();
    }
  }
  // Nor may it make logins, on the server's admin database.
  ServerAddress adminAddress = StationAddress(QStringLiteral("第一计票点"));
  // Only the database changes; the login stays the station's. Opening this connection is expected
  // to work, and it is the call inside the try that must be refused.
  adminAddress.election = kServerAdminDatabase;
  ServerConnection admin = ServerConnection::open(adminAddress, kPasswordA);
  try {
    admin.exec(QStringLiteral("select qiming.create_station_login(?, 'x')"),
               {StationLogin(kElection, QStringLiteral("x"))});
    ADD_FAILURE() << "a station made a login";
  } catch (const NetworkError& e) {
    EXPECT_EQ(e.kind(), NetworkError::Kind::Refused) << e.message().toStdString();
  }
  // The withdrawal the client's own statement would send is left out
  // rather than failing the whole send.
  EXPECT_EQ(SendBallots(a, {}, {{Uid(0xbb01), QString(), QStringLiteral("2026-12-17 09:02:00")}}),
            0);
  const ServerChanges all = ReadServerChanges(a, QString());
  for (const ServerWithdrawal& w : all.withdrawals) EXPECT_NE(w.uid, Uid(0xbb01));
  // Counts the ballots with this uid that are still 有效票. A deleted ballot or one changed to 废票
  // would give 0, and a second copy would give 2.
  int b01 = 0;
  for (const ServerBallot& x : all.ballots)
    b01 += x.uid == Uid(0xbb01) && x.type == QStringLiteral("有效票");
  EXPECT_EQ(b01, 1);
}

TEST_F(ServerRights, LoginAndJoinFailuresAreToldInChinese) {
  struct Case {
    const char* what;
    ServerAddress address;
    QString password;
    NetworkError::Kind kind;
    QString message;
  };
  const ServerAddress a = StationAddress(QStringLiteral("第一计票点"));
  // Each bad address differs from the good one in one field, so the expected kind of error can
  // only come from that field.
  ServerAddress noElection = a;
  noElection.election = QStringLiteral("不存在的选举");
  ServerAddress nobody = a;
  nobody.login = StationLogin(kElection, QStringLiteral("未登记的计票点"));
  ServerAddress deadPort = a;
  deadPort.port = 1;
  // A wrong password, an unknown station and an empty password share one kind and one message: the
  // answer does not tell which part was wrong.
  const Case cases[] = {
      {"wrong password", a, QStringLiteral("wrong-password"), NetworkError::Kind::Login,
       kServerLoginFailed},
      {"unknown station", nobody, kPasswordA, NetworkError::Kind::Login, kServerLoginFailed},
      {"empty password", a, QString(), NetworkError::Kind::Login, kServerLoginFailed},
      {"no such election", noElection, kPasswordA, NetworkError::Kind::NoElection,
       kServerNoElection},
      {"nothing listening", deadPort, kPasswordA, NetworkError::Kind::Unreachable,
       kServerUnreachable},
  };
  for (const Case& c : cases) {
    try {
      ServerConnection::open(c.address, c.password);
      ADD_FAILURE() << c.what << " was let in";
    } catch (const NetworkError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.message().toStdString();
      // Only the beginning is compared, because details may follow the fixed sentence.
      EXPECT_TRUE(e.message().startsWith(c.message)) << c.what << ": " << e.message().toStdString();
    }
  }

  // Another computer with the same station's name and password is refused;
  // the organiser can release the station for a replacement computer.
  ServerConnection first = Station(QStringLiteral("second"), kPasswordB);
  // The first test has already claimed this station as machine-b. The same machine may claim it
  // again.
  ClaimStation(first, QStringLiteral("machine-b"));
  // The password is right, so opening succeeds; the refusal comes only when a different machine
  // claims the station.
  ServerConnection other = Station(QStringLiteral("second"), kPasswordB);
  try {
    ClaimStation(other, QStringLiteral("machine-c"));
    ADD_FAILURE() << "a second computer took the station";
  } catch (const NetworkError& e) {
    EXPECT_EQ(e.kind(), NetworkError::Kind::StationTaken);
    EXPECT_EQ(e.message(), kStationNameTaken);
  }
  ServerConnection organiser =
      ServerConnection::open(server_->organiser(kElection), server_->organiserPassword());
  ServerConnection admin = ServerConnection::open(
      server_->organiser(), server_->organiserPassword(), kServerAdminDatabase);
  try {
    AddStation(admin, organiser, QStringLiteral("second"), QStringLiteral("another-password"));
    ADD_FAILURE() << "a station name was given twice";
  } catch (const NetworkError& e) {
    EXPECT_EQ(e.message(), kStationNameTaken);
  }
  // The old password still holds after the refused second registration.
  EXPECT_NO_THROW(Station(QStringLiteral("second"), kPasswordB));
}

TEST_F(ServerRights, AnElectionOfAnotherLayoutIsRefused) {
  ASSERT_TRUE(server_->superuser(QStringLiteral("update election set format = 99"), kElection));
  // The login still works with format 99. The layout is checked by ClaimStation, so the connection
  // is opened outside the try.
  ServerConnection a = Station(QStringLiteral("第一计票点"), kPasswordA);
  try {
    ClaimStation(a, QStringLiteral("machine-a"));
    ADD_FAILURE() << "another layout was accepted";
  } catch (const NetworkError& e) {
    EXPECT_EQ(e.kind(), NetworkError::Kind::WrongVersion);
  }
  // The server is shared, so the format has to be put back: the next test claims a station and
  // would be refused with 99.
  ASSERT_TRUE(server_->superuser(
      QStringLiteral("update election set format = %1").arg(kServerFormat), kElection));
}

TEST_F(ServerRights, WithdrawnStationIsShutOutAndItsBallotsWithdrawn) {
  ServerConnection admin = ServerConnection::open(
      server_->organiser(), server_->organiserPassword(), kServerAdminDatabase);
  ServerConnection organiser =
      ServerConnection::open(server_->organiser(kElection), server_->organiserPassword());
  // A station made for this test alone, since withdrawing it shuts it out while the other two must
  // stay usable.
  AddStation(admin, organiser, QStringLiteral("third"), QStringLiteral("third-password"));
  // Still connected while it is withdrawn: its session ends with it.
  ServerConnection c = Station(QStringLiteral("third"), QStringLiteral("third-password"));
  ClaimStation(c, QStringLiteral("machine-3"));
  SendBallots(c, {Ballot(Uid(0xc1)), Ballot(Uid(0xc2))}, {});
  // The result is the number of ballots withdrawn along with the station, here c1 and c2.
  EXPECT_EQ(WithdrawServerStation(admin, organiser, QStringLiteral("third")), 2);
  EXPECT_THROW(SendBallots(c, {Ballot(Uid(0xc3))}, {}), NetworkError);
  EXPECT_THROW(Station(QStringLiteral("third"), QStringLiteral("third-password")), NetworkError);
  // The station can no longer log in, so the organiser's connection reads the changes. They go
  // back to the start and include withdrawals of other tests, hence the filter by uid.
  const ServerChanges all = ReadServerChanges(organiser, QString());
  int withdrawn = 0;
  for (const ServerWithdrawal& w : all.withdrawals)
    withdrawn += w.uid == Uid(0xc1) || w.uid == Uid(0xc2);
  EXPECT_EQ(withdrawn, 2);
}

}  // namespace
}  // namespace qm
