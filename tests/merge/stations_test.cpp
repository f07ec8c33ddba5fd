// Several stations counting one election and merging their files at one of
// them: whatever they send, in whatever order, every station ballot is
// counted exactly once and the counts equal a recount.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "db/fault_vfs.h"
#include "db/statement.h"
#include "merge/ballot_rows.h"
#include "merge/count_check.h"
#include "merge/merge.h"
#include "support/test_util.h"
#include "tally/election.h"
#include "tally/station_identity.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace qm {
namespace {

using test::ProgramFolder;

const QStringList kNames = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};

// A station: its program folder and its election database, open as its
// program holds it.
struct Station {
  std::unique_ptr<ProgramFolder> folder = std::make_unique<ProgramFolder>();
  std::unique_ptr<Election> election;

  // A new station that starts a run with the candidates.
  static std::unique_ptr<Station> Start() {
    auto s = std::make_unique<Station>();
    s->folder->addCandidates(kNames);
    s->open();
    EXPECT_TRUE(s->election->createDetailTable());
    return s;
  }
  void open() {
    election = std::make_unique<Election>(folder->open());
    if (election->tableExists(QStringLiteral("detail"))) election->loadDetailColumns();
  }
  void close() { election.reset(); }
  // The file copied into a new program folder and opened there, as when it
  // is carried to another machine and the run is resumed.
  std::unique_ptr<Station> copyToNewFolder() {
    close();
    auto s = std::make_unique<Station>();
    EXPECT_TRUE(QFile::remove(s->folder->dbPath()));
    EXPECT_TRUE(QFile::copy(folder->dbPath(), s->folder->dbPath()));
    open();
    s->open();
    return s;
  }
  // Ballot k of a station: marks that tell ballots apart by k.
  void count(int first, int n) {
    for (int k = first; k < first + n; ++k) {
      const std::vector<int> marks = {k % 3, (k / 3) % 3, (k / 9) % 3};
      election->storeBallots(CountYes(marks) == 0 ? BallotType::Abstained : BallotType::Valid,
                             marks, 1);
    }
  }
  QString path() const { return folder->dbPath(); }
  QString key() { return ReadStationIdentity(election->db()).key(); }
};

QStringList MergedColumns() {
  return QStringList{QStringLiteral("票类型")} + kNames;
}

struct Merged {
  bool asked = false;
  QString question;
  bool defaultYes = false;
  QString result;
};

// The merge as the window runs it: plan, ask when the plan says so, then
// apply (or, for an unsure station answered "no", merge as another station).
Merged Merge(Station& main, const QString& file, bool answer = true) {
  Merged m;
  OtherStation other(file);
  MergePlan plan = PlanMerge(*main.election, other, MergedColumns());
  if (plan.ownFile) {
    m.result = plan.resultText();
    return m;
  }
  if (plan.needsQuestion()) {
    m.asked = true;
    m.question = plan.question();
    m.defaultYes = plan.questionDefaultsToYes();
    if (!answer) {
      if (plan.sureSameStation) return m;
      plan = PlanMerge(*main.election, other, MergedColumns(), MergePlan::Choice::AnotherStation);
    }
  }
  if (!plan.nothingNew()) ApplyMerge(*main.election, other, MergedColumns(), plan);
  m.result = plan.resultText();
  return m;
}

// One ballot as counted: the station that counted it, its number there and
// its marks.
using Counted = std::tuple<QString, qint64, QString>;

QString RowText(const QSqlQuery& q, int first, int n) {
  QStringList row;
  for (int i = first; i < first + n; ++i)
    row << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
  return row.join(QLatin1Char('|'));
}

QString SelectColumns(const QString& table) {
  QStringList out;
  for (const QString& c : MergedColumns()) out << table + QLatin1Char('.') + QuoteIdent(c);
  return out.join(QLatin1Char(','));
}

// Every ballot of a file with where it came from; a file's own ballots are
// named by the given key.
std::vector<Counted> BallotsOf(Database& db, const QString& ownKey) {
  std::vector<Counted> out;
  const QString run = ReadStationIdentity(db).run;
  const bool sources = db.tableExists(QStringLiteral("ballot_source"));
  QSqlQuery q = db.query(
      sources
          ? QStringLiteral("select d.id,s.station,s.number,") + SelectColumns(QStringLiteral("d")) +
                QStringLiteral(" from detail d left join ballot_source s on s.id=d.id and "
                               "s.run=? order by d.id")
          : QStringLiteral("select d.id,null,null,") + SelectColumns(QStringLiteral("d")) +
                QStringLiteral(" from detail d where ?=? order by d.id"),
      sources ? QVariantList{run} : QVariantList{1, 1});
  while (q.next()) {
    const QString text = RowText(q, 3, int(MergedColumns().size()));
    if (q.isNull(1))
      out.emplace_back(ownKey, q.value(0).toLongLong(), text);
    else
      out.emplace_back(q.value(1).toString(), q.value(2).toLongLong(), text);
  }
  return out;
}

// The main station holds its own ballots and, once each, every ballot the
// given stations' files hold (their own and those they merged), and its
// counts are those of a recount.
// A file without identity names no station: its ballots are told by their
// numbers and marks alone.
void ExpectEveryBallotOnce(Station& main, const std::vector<Station*>& merged) {
  const QString mainKey = main.key();
  const QString unnamed = QStringLiteral("?");
  std::vector<Counted> expected;
  std::set<std::pair<QString, qint64>> seen;
  for (const Counted& c : BallotsOf(main.election->db(), mainKey)) {
    if (std::get<0>(c) == mainKey) {
      expected.push_back(c);
      seen.emplace(std::get<0>(c), std::get<1>(c));
    }
  }
  for (Station* s : merged) {
    const QString key = s->key();
    for (Counted c : BallotsOf(s->election->db(), key.isEmpty() ? unnamed : key)) {
      if (std::get<0>(c) == unnamed || seen.emplace(std::get<0>(c), std::get<1>(c)).second)
        expected.push_back(c);
    }
  }
  std::vector<Counted> held = BallotsOf(main.election->db(), mainKey);
  for (Counted& c : held) {
    if (std::get<0>(c).startsWith(QStringLiteral("file:"))) std::get<0>(c) = unnamed;
  }
  std::sort(expected.begin(), expected.end());
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, expected);

  const BallotCounters counters = main.election->countBallots();
  const std::vector<Candidate> shown = main.election->candidates();
  main.election->invalidateTally();
  main.election->recountCandidates();
  EXPECT_EQ(main.election->candidates(), shown);
  EXPECT_EQ(main.election->countBallots(), counters);
  EXPECT_EQ(counters.total, int(expected.size()));
}

QString ScratchCopy(const QString& from, const QString& name) {
  static QTemporaryDir scratch;
  const QString to = scratch.filePath(name);
  QFile::remove(to);
  EXPECT_TRUE(QFile::copy(from, to));
  return to;
}

// A station's file as a version that kept no identity and no sources wrote it.
void StripIdentity(Station& s) {
  s.election->db().exec(QStringLiteral("drop table if exists station"));
  s.election->db().exec(QStringLiteral("drop table if exists ballot_source"));
}

struct Hall {
  std::unique_ptr<Station> main = Station::Start();
  std::map<QString, std::unique_ptr<Station>> stations;
  std::vector<Merged> merges;
  Station& operator[](const char* name) { return *stations[QString::fromUtf8(name)]; }
  Station& add(const char* name) {
    auto& s = stations[QString::fromUtf8(name)];
    s = Station::Start();
    return *s;
  }
  void merge(Station& s, bool answer = true) { merges.push_back(Merge(*main, s.path(), answer)); }
  void merge(const QString& file, bool answer = true) {
    merges.push_back(Merge(*main, file, answer));
  }
};

TEST(Stations, EveryStationBallotIsCountedExactlyOnce) {
  struct Case {
    const char* name;
    std::function<void(Hall&)> run;
    // Stations whose files the main station must hold once each at the end.
    std::vector<const char*> merged;
    // Of the last merge: part of the question asked ("" for none) and of
    // the result.
    QString question;
    QString result;
  };
  const std::vector<Case> cases = {
      {"the same file twice",
       [](Hall& h) {
         h.add("C").count(1, 37);
         h.merge(h["C"]);
         h.merge(ScratchCopy(h["C"].path(), QStringLiteral("C 的副本.mdb")));
       },
       {"C"},
       QString(),
       QStringLiteral("没有新的选票")},
      {"a grown file",
       [](Hall& h) {
         h.add("C").count(1, 37);
         h.merge(h["C"]);
         h["C"].count(38, 10);
         h.merge(h["C"]);
       },
       {"C"},
       QStringLiteral("新增 10 张，撤回 0 张，改动 0 张"),
       QStringLiteral("新增 10 张，撤回 0 张，改动 0 张")},
      {"copies made after the start, with equal first ballots",
       [](Hall& h) {
         // The organiser's file, copied to two stations before any ballot.
         auto c = h.main->copyToNewFolder();
         auto d = h.main->copyToNewFolder();
         c->count(1, 3);
         d->count(1, 5);
         h.stations[QStringLiteral("C")] = std::move(c);
         h.stations[QStringLiteral("D")] = std::move(d);
         h.merge(h["C"]);
         h.merge(h["D"]);
       },
       {"C", "D"},
       QString(),
       QStringLiteral("已成功导入选票5张!")},
      {"copies made after the start, with different ballots",
       [](Hall& h) {
         auto c = h.main->copyToNewFolder();
         auto d = h.main->copyToNewFolder();
         c->count(1, 3);
         d->count(10, 5);
         h.stations[QStringLiteral("C")] = std::move(c);
         h.stations[QStringLiteral("D")] = std::move(d);
         h.merge(h["D"]);
         h.merge(h["C"]);
       },
       {"C", "D"},
       QString(),
       QStringLiteral("已成功导入选票3张!")},
      {"a copy made after the main station had counted",
       [](Hall& h) {
         h.main->count(1, 5);
         auto c = h.main->copyToNewFolder();
         c->count(6, 3);
         h.main->count(20, 2);
         h.stations[QStringLiteral("C")] = std::move(c);
         h.merge(h["C"]);
       },
       {"C"},
       QStringLiteral("5 张是本站自己的选票"),
       QStringLiteral("已成功导入选票3张!")},
      {"undo after a merge, then the grown file",
       [](Hall& h) {
         h.main->count(1, 10);
         h.add("C").count(1, 5);
         h.merge(h["C"]);
         const auto removed = h.main->election->undoLastOwnBallot();
         ASSERT_TRUE(removed.has_value());
         EXPECT_EQ(removed->number, 10);
         EXPECT_EQ(removed->type, kTypeValid);
         h["C"].count(6, 2);
         h.merge(h["C"]);
       },
       {"C"},
       QStringLiteral("新增 2 张，撤回 0 张，改动 0 张"),
       QStringLiteral("新增 2 张")},
      {"a station that undid a ballot it had delivered",
       [](Hall& h) {
         h.add("C").count(1, 5);
         h.merge(h["C"]);
         ASSERT_EQ(h["C"].election->undoLastOwnBallot()->number, 5);
         h["C"].count(6, 2);
         h.merge(h["C"]);
         EXPECT_FALSE(h.merges.back().defaultYes);
       },
       {"C"},
       QStringLiteral("新增 2 张，撤回 1 张，改动 0 张。\r\n撤回的是该计票点编号为 5 的选票"),
       QStringLiteral("新增 2 张，撤回 1 张，改动 0 张")},
      {"a ballot changed at the station",
       [](Hall& h) {
         h.add("C").count(1, 5);
         h.merge(h["C"]);
         h["C"].election->db().exec(
             QStringLiteral("update detail set \"票类型\"='废票' where id=2"));
         h.merge(h["C"]);
       },
       {"C"},
       QStringLiteral("改动的是该计票点编号为 2 的选票"),
       QStringLiteral("新增 0 张，撤回 0 张，改动 1 张")},
      {"the own file under another name",
       [](Hall& h) {
         h.main->count(1, 4);
         h.merge(ScratchCopy(h.main->path(), QStringLiteral("station7.mdb")));
       },
       {},
       QString(),
       QStringLiteral("是本站自己的数据库文件")},
      {"an older file without identity, then grown: the same station",
       [](Hall& h) {
         h.add("C").count(1, 6);
         StripIdentity(h["C"]);
         h.merge(h["C"]);
         h["C"].count(7, 3);
         StripIdentity(h["C"]);
         h.merge(h["C"], true);
       },
       {"C"},
       QStringLiteral("选“是”：新增 3 张，撤回 0 张，改动 0 张"),
       QStringLiteral("新增 3 张")},
      {"an older file without identity: another station with the same ballots",
       [](Hall& h) {
         h.add("C").count(1, 6);
         StripIdentity(h["C"]);
         h.add("D").count(1, 6);
         StripIdentity(h["D"]);
         h.merge(h["C"]);
         h.merge(h["D"], false);
       },
       {"C", "D"},
       QStringLiteral("导入全部 6 张"),
       QStringLiteral("已成功导入选票6张!")},
      {"a station that merged another station's file",
       [](Hall& h) {
         h.add("C").count(1, 4);
         h.add("D").count(1, 3);
         h.merge(h["D"]);
         Merge(h["C"], h["D"].path());
         h["D"].count(4, 2);
         h.merge(h["C"]);
         h.merge(h["D"]);
       },
       {"C", "D"},
       QStringLiteral("新增 2 张"),
       QStringLiteral("新增 2 张")},
      {"a station that merged the main station's file",
       [](Hall& h) {
         h.main->count(1, 4);
         h.add("C").count(1, 3);
         Merge(h["C"], h.main->path());
         h.merge(h["C"]);
       },
       {"C"},
       QStringLiteral("4 张是本站自己的选票"),
       QStringLiteral("已成功导入选票3张!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hall h;
    c.run(h);
    if (::testing::Test::HasFatalFailure()) continue;
    ASSERT_FALSE(h.merges.empty());
    const Merged& last = h.merges.back();
    EXPECT_EQ(last.asked, !c.question.isEmpty()) << last.question.toStdString();
    EXPECT_TRUE(last.question.contains(c.question)) << last.question.toStdString();
    EXPECT_TRUE(last.result.contains(c.result)) << last.result.toStdString();
    std::vector<Station*> merged;
    for (const char* name : c.merged) merged.push_back(&h[name]);
    ExpectEveryBallotOnce(*h.main, merged);
  }
}

// Each election keeps its own record of what it merged.
TEST(Stations, AStationFileMergedIntoTwoElections) {
  Hall first, second;
  auto c = Station::Start();
  c->count(1, 6);
  for (Hall* h : {&first, &second}) {
    h->main->count(100, 2);
    EXPECT_EQ(Merge(*h->main, c->path()).result, QStringLiteral("已成功导入选票6张!"));
  }
  c->count(7, 4);
  for (Hall* h : {&second, &first}) {
    const Merged m = Merge(*h->main, c->path());
    EXPECT_TRUE(m.question.contains(QStringLiteral("新增 4 张，撤回 0 张，改动 0 张")));
    EXPECT_TRUE(m.defaultYes);
    ExpectEveryBallotOnce(*h->main, {c.get()});
  }
}

// Answering "no" to an update leaves everything as it was; the station's
// next file is still compared with what was merged.
TEST(Stations, DecliningAnUpdateChangesNothing) {
  Hall h;
  h.add("C").count(1, 5);
  h.merge(h["C"]);
  const auto before = BallotsOf(h.main->election->db(), h.main->key());
  ASSERT_EQ(h["C"].election->undoLastOwnBallot()->number, 5);
  const Merged declined = Merge(*h.main, h["C"].path(), false);
  EXPECT_TRUE(declined.asked);
  EXPECT_EQ(BallotsOf(h.main->election->db(), h.main->key()), before);
  h["C"].count(6, 1);
  EXPECT_TRUE(Merge(*h.main, h["C"].path())
                  .result.contains(QStringLiteral("新增 1 张，撤回 1 张，改动 0 张")));
  ExpectEveryBallotOnce(*h.main, {&h["C"]});
}

TEST(Stations, UndoTakesOnlyTheStationsOwnBallots) {
  Hall h;
  h.main->election->storeBallots(BallotType::Invalid, {MarkYes, MarkYes, MarkYes}, 1);
  h.main->election->storeBallots(BallotType::Abstained, {}, 1);
  h.add("C").count(1, 3);
  h.merge(h["C"]);
  struct Step {
    qint64 number;
    QString type;
  };
  for (const Step& s : {Step{2, kTypeAbstained}, Step{1, kTypeInvalid}}) {
    const auto removed = h.main->election->undoLastOwnBallot();
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->number, s.number);
    EXPECT_EQ(removed->type, s.type);
  }
  EXPECT_FALSE(h.main->election->undoLastOwnBallot().has_value());
  EXPECT_EQ(h.main->election->ownBallotCount(), 0);
  ExpectEveryBallotOnce(*h.main, {&h["C"]});
}

// A copy becomes a station of its own the first time it is opened in
// another folder, and only then; the file's own place keeps its identity.
TEST(Stations, ACopyIsItsOwnStation) {
  auto s = Station::Start();
  s->count(1, 2);
  const QString key = s->key();
  s->close();
  s->open();
  EXPECT_EQ(s->key(), key);
  EXPECT_EQ(s->election->ownBallotCount(), 2);

  auto copy = s->copyToNewFolder();
  EXPECT_NE(copy->key(), key);
  EXPECT_EQ(ReadStationIdentity(copy->election->db()).run,
            ReadStationIdentity(s->election->db()).run);
  // The copy cannot undo what the first station counted.
  EXPECT_EQ(copy->election->ownBallotCount(), 0);
  EXPECT_FALSE(copy->election->undoLastOwnBallot().has_value());
  EXPECT_EQ(copy->election->countBallots().total, 2);
  // They were not merged: nothing to withdraw, and checking the copy
  // against the first file compares them.
  EXPECT_TRUE(MergedStations(*copy->election).empty());
  const CountCheck check = CheckCounts(*copy->election, s->path());
  EXPECT_EQ(check.ownBallots, 2);
  EXPECT_TRUE(check.same());
}

// Merged stations listed with what each contributes now, and one withdrawn.
TEST(Stations, MergeRecordListsAndWithdrawsStations) {
  Hall h;
  h.main->count(1, 3);
  h.add("C").count(1, 4);
  h.add("D").count(1, 2);
  h.merge(h["C"]);
  h.merge(h["D"]);
  std::vector<MergedStation> list = MergedStations(*h.main->election);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].file, QDir::toNativeSeparators(h["C"].path()));
  EXPECT_EQ(list[0].ballots, 4);
  EXPECT_EQ(list[1].ballots, 2);
  EXPECT_FALSE(list[1].mergedAt.isEmpty());
  EXPECT_TRUE(WithdrawStationQuestion(list[0]).contains(QStringLiteral("4 张选票")));

  EXPECT_EQ(WithdrawStation(*h.main->election, list[0].station), 4);
  list = MergedStations(*h.main->election);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].file, QDir::toNativeSeparators(h["D"].path()));
  ExpectEveryBallotOnce(*h.main, {&h["D"]});
  // Withdrawn, the station's file merges in full again.
  EXPECT_EQ(Merge(*h.main, h["C"].path()).result, QStringLiteral("已成功导入选票4张!"));
  ExpectEveryBallotOnce(*h.main, {&h["C"], &h["D"]});
}

// The disk fails at every point of a merge that adds, withdraws and changes
// ballots in turn: each failure leaves the ballots, their sources and the
// counts exactly as they were, and the merge then succeeds in full.
TEST(Stations, AMergeThatFailsChangesNothing) {
  Hall h;
  h.main->count(1, 4);
  Station& c = h.add("C");
  c.count(1, 5);
  h.merge(c);
  ASSERT_TRUE(c.election->undoLastOwnBallot().has_value());
  c.count(6, 3);
  c.election->db().exec(QStringLiteral("update detail set \"票类型\"='废票' where id=2"));
  const QString key = h.main->key();
  h.main->close();
  {
    Election faulty(Database::open(h.main->path(), Database::Mode::ReadWrite,
                                   QString::fromLatin1(RegisterFaultVfs())));
    auto state = [&] {
      return std::make_tuple(BallotsOf(faulty.db(), key), faulty.candidates(),
                             MergedStations(faulty).front().ballots);
    };
    const auto before = state();
    bool merged = false;
    int failures = 0;
    for (int after = 0; after < 500 && !merged; ++after) {
      SCOPED_TRACE(after);
      OtherStation other(c.path());
      const MergePlan plan = PlanMerge(faulty, other, MergedColumns());
      ASSERT_EQ(plan.added + plan.withdrawn + plan.changed, 5);
      SetWriteFault(WriteFault::DiskFull, -1, after);
      try {
        ApplyMerge(faulty, other, MergedColumns(), plan);
        merged = true;
      } catch (const DbError&) {
        SetWriteFault(WriteFault::None);
        ++failures;
        ASSERT_EQ(state(), before);
      }
      SetWriteFault(WriteFault::None);
    }
    EXPECT_TRUE(merged);
    EXPECT_GT(failures, 10);
  }
  h.main->open();
  ExpectEveryBallotOnce(*h.main, {&c});
}

// A file kept by the earlier version: the run's identity only, and merges
// remembered in merge_log and merge_rows.
TEST(Stations, MergesRecordedByTheEarlierVersionAreAdopted) {
  Hall h;
  h.main->count(1, 3);
  Station& c = h.add("C");
  c.count(1, 4);
  c.election->db().exec(QStringLiteral("update station set station_id=null, place=null"));
  c.election->db().exec(QStringLiteral("drop table ballot_source"));
  Database& db = h.main->election->db();
  const QString list = SelectColumns(QStringLiteral("c.detail"));
  QStringList quoted;
  for (const QString& col : MergedColumns()) quoted << QuoteIdent(col);
  db.exec(QStringLiteral("attach ? as c"), {c.path()});
  db.exec(QStringLiteral("insert into detail(") + quoted.join(QLatin1Char(',')) +
          QStringLiteral(") select ") + list +
          QStringLiteral(" from c.detail order by c.detail.id"));
  db.exec(QStringLiteral("detach c"));
  QByteArray fingerprint;
  {
    Statement sel(db, QStringLiteral("select ") + quoted.join(QLatin1Char(',')) +
                          QStringLiteral(" from detail where id between 4 and 7 order by id"));
    fingerprint = HashRows(sel, MergedColumns(), nullptr);
  }
  db.exec(
      QStringLiteral("create table merge_log(fingerprint text, file text, ballots integer, "
                     "merged_at text, first_id integer)"));
  db.exec(
      QStringLiteral("create table merge_rows(log integer, station text, number integer, "
                     "digest blob)"));
  db.exec(QStringLiteral("insert into merge_log values(?,?,4,'2026-12-01 10:00:00',4)"),
          {QString::fromLatin1(fingerprint.toHex()), c.path()});
  for (int n = 1; n <= 4; ++n) {
    db.exec(QStringLiteral("insert into merge_rows values(1,?,?,x'00')"),
            {QString(QStringLiteral("run:") + ReadStationIdentity(c.election->db()).run), n});
  }

  // Adopted on first use: undo takes the own last ballot, not the merged one.
  ASSERT_EQ(MergedStations(*h.main->election).size(), 1u);
  EXPECT_EQ(MergedStations(*h.main->election)[0].mergedAt, QStringLiteral("2026-12-01 10:00:00"));
  EXPECT_FALSE(db.tableExists(QStringLiteral("merge_log")));
  EXPECT_EQ(h.main->election->undoLastOwnBallot()->number, 3);
  // Copies made by the earlier version shared the run's identity: the
  // operator is asked whether the grown file is the same station.
  c.count(5, 2);
  h.merge(c);
  EXPECT_TRUE(h.merges.back().question.contains(QStringLiteral("选“是”：新增 2 张，撤回 0 张")))
      << h.merges.back().question.toStdString();
  ExpectEveryBallotOnce(*h.main, {&c});
}

}  // namespace
}  // namespace qm
