// After a live exchange, what a station writes and lists is the whole
// election: its exports, its counting report and 合并记录 hold the other
// station's ballots too.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "documents/docx_reader.h"
#include "documents/docx_writer.h"
#include "documents/exports.h"
#include "documents/report.h"
#include "merge/merge.h"
#include "network/ballot_exchange.h"
#include "network/pg_test_server.h"
#include "support/test_util.h"
#include "support/xls_reader.h"
#include "tally/election.h"

namespace qm {
namespace {

using test::PgTestServer;
using test::ProgramFolder;

// Sets up a server with two stations, each with its own folder and database, lets 甲 store three
// ballots and 乙 two, and exchanges them through the server. Everything checked afterwards is
// written from 乙's database alone, so 甲's ballots can be there only if the exchange brought them.
// The candidates have the same names and order on the server and in both folders.
const QStringList kNames = {QStringLiteral("张三"), QStringLiteral("李四")};
const QString kElection = QStringLiteral("whole");

// The order of the members matters: they are destroyed from last to first, so the exchange goes
// before the election it works on, and the election closes its database before the folder goes.
struct Station {
  ProgramFolder folder;
  std::unique_ptr<Election> election;
  std::unique_ptr<BallotExchange> exchange;
  ServerConnection server;
};

TEST(WholeElection, ExportsAndMergeRecordsAtAStationHoldEveryStationsBallots) {
  // Declared before the stations, so the server outlives their connections.
  PgTestServer pg;
  QString error;
  ASSERT_TRUE(pg.start(&error)) << error.toStdString();
  ServerConnection admin =
      ServerConnection::open(pg.organiser(), pg.organiserPassword(), kServerAdminDatabase);
  CreateElection(admin, pg.organiser(), pg.organiserPassword(),
                 {kElection, QStringLiteral("主席台"), 1, {{1, kNames[0], false}, {2, kNames[1], false}}});
  ServerConnection organiser = ServerConnection::open(pg.organiser(kElection), pg.organiserPassword());
  Station a, b;
  // The pairs hold pointers because the stations are filled in place.
  for (auto [s, name] : {std::pair{&a, QStringLiteral("甲")}, std::pair{&b, QStringLiteral("乙")}}) {
    AddStation(admin, organiser, name, QStringLiteral("password-") + name);
    s->folder.addCandidates(kNames);
    s->election = std::make_unique<Election>(s->folder.open());
    // The table for the single ballots has to be there before storeBallots is called.
    ASSERT_TRUE(s->election->createDetailTable());
    s->exchange = std::make_unique<BallotExchange>(*s->election);
    s->server = ServerConnection::open({pg.host(), pg.port(), kElection, StationLogin(kElection, name)},
                                       QStringLiteral("password-") + name);
    ClaimStation(s->server, QStringLiteral("machine-") + name);
  }
  // The two stations mark the candidates the opposite way and store different numbers, so 张三 ends
  // with 3 yes and 2 no and 李四 with 2 yes and 3 no. A missing station or swapped candidates would
  // show in the figures.
  a.election->storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 3);
  b.election->storeBallots(BallotType::Valid, {MarkNo, MarkYes}, 2);
  // 甲 has to send before 乙 receives, or there would be nothing to fetch. 甲 never receives and
  // keeps only its own three.
  a.exchange->send(a.server);
  b.exchange->send(b.server);
  b.exchange->receive(b.server);

  QTemporaryDir out;
  Database& db = b.election->db();
  const QString summary = out.filePath(QStringLiteral("summary.xls"));
  ExportSummary(db, summary, SummaryOrder::ById);
  const QString details = out.filePath(QStringLiteral("details.xls"));
  ExportBallotDetails(db, details);
  const std::vector<MergedStation> merged = MergedStations(*b.election);
  const QString reportPath = out.filePath(QStringLiteral("report.docx"));
  {
    DocxWriter doc;
    ReportInput in;
    in.counters = b.election->countBallots();
    in.date = QDate(2026, 1, 5);
    BuildCountingReport(doc, db, in);
    test::WriteAll(reportPath, doc.toDocx());
  }
  const test::DocxContent report = test::ReadDocx(reportPath);
  const std::vector<test::DocTable> reportTables = report.tables();
  // Rows count from 1 here and the heading is row 1, so the candidates are in rows 2 and 3. A
  // missing row gives an empty list, which fails the comparison instead of reading past the end.
  const auto reportRow = [&](int r) {
    return reportTables.empty() || reportTables[0].rows < r ? QStringList() : reportTables[0].row(r);
  };
  const auto summaryLine = [&] {
    for (const test::DocBlock& block : report.blocks)
      if (block.p.text.contains(QStringLiteral("有效票"))) return block.p.text;
    return QString();
  }();

  // Rows and columns count from 0 here, unlike in the report table. A cell outside the sheet comes
  // back empty and so fails its case.
  const auto cell = [](const test::ReadWorkbook& w, size_t r, size_t c) -> test::ReadCell {
    return r < w.rows.size() && c < w.rows[r].size() ? w.rows[r][c] : test::ReadCell{};
  };
  // The files are read and compared while this table is built, and the loop below only reports, so
  // one failure does not hide the others. The details sheet has 6 rows: the heading, 甲's three
  // ballots and 乙's two. The merge list has one entry, because 乙's own ballots are not listed as
  // merged.
  const struct {
    const char* what;
    bool holds;
  } cases[] = {
      {"计票结果: 张三 has A's three yes", cell(test::ReadXls(summary), 1, 2) == test::ReadCell{3.0}},
      {"计票结果: 李四 has B's two yes", cell(test::ReadXls(summary), 2, 2) == test::ReadCell{2.0}},
      {"计票明细: five ballots under the heading", test::ReadXls(details).rows.size() == 6},
      {"唱票报告: 张三 3 yes, 2 no", reportRow(2) == QStringList({QStringLiteral("1"), kNames[0],
                                                              QStringLiteral("3"), QStringLiteral("2"),
                                                              QStringLiteral("0")})},
      {"唱票报告: 李四 2 yes, 3 no", reportRow(3) == QStringList({QStringLiteral("2"), kNames[1],
                                                              QStringLiteral("2"), QStringLiteral("3"),
                                                              QStringLiteral("0")})},
      {"唱票报告: five valid ballots", summaryLine.contains(QStringLiteral("收回选票5 张"))},
      {"合并记录: A's three ballots, by their station",
       merged.size() == 1 && merged[0].station == OwnOrigin(*a.election) && merged[0].ballots == 3},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds) << c.what;
}

}  // namespace
}  // namespace qm
