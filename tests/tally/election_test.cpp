/*
 * Drives Election against a database in a program folder made for each test, from classifying a
 * ballot to storing, undoing, clearing and recounting. The detail table holds one row per ballot
 * and one column per candidate, and the candidates' totals are derived from it. Expected keeps its
 * own tally of the same ballots, and ExpectCounts compares the two. Candidates are added before
 * createDetailTable, and ballots are stored only after it. Failed and cancelled stores must leave
 * rows and totals as they were.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/test_util.h"
#include "tally/election.h"
#include "tally/run_checks.h"

using namespace qm;
using qm::test::ProgramFolder;

namespace {

// Counts computed independently of the program, from the ballots as entered.
struct Expected {
  // One entry per candidate in list order, holding yes, no and blank in that order.
  std::vector<std::array<int, 3>> counts;
  BallotCounters counters;
  // Mirrors storeBallots: a count of zero or less adds nothing, and invalid or abstained ballots
  // raise only the counters. Three valid ballots with a no mark for a candidate add 3 to its
  // second slot.
  void add(BallotType t, const std::vector<int>& marks, int n) {
    if (n <= 0) return;
    counters.total += n;
    if (t == BallotType::Invalid) counters.invalid += n;
    if (t == BallotType::Abstained) counters.abstained += n;
    if (t != BallotType::Valid) return;
    counters.valid += n;
    for (size_t i = 0; i < marks.size(); ++i)
      counts[i][size_t(marks[i] == MarkYes ? 0 : marks[i] == MarkNo ? 1 : 2)] += n;
  }
};

void ExpectCounts(Election& e, const Expected& x) {
  const auto list = e.candidates();
  // The fatal check leaves this helper before the loop could index past x.counts; the calling test
  // goes on.
  ASSERT_EQ(list.size(), x.counts.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].yes, x.counts[i][0]) << "candidate " << i;
    EXPECT_EQ(list[i].no, x.counts[i][1]) << "candidate " << i;
    EXPECT_EQ(list[i].blank, x.counts[i][2]) << "candidate " << i;
  }
  EXPECT_EQ(e.countBallots(), x.counters);
}

}  // namespace

TEST(Classification, YesMarksAgainstSeats) {
  struct {
    int yes, seats;
    BallotType t;
  } cases[] = {{0, 5, BallotType::Abstained},
               {1, 5, BallotType::Valid},
               {5, 5, BallotType::Valid},
               {6, 5, BallotType::Invalid},
               {0, 0, BallotType::Abstained}};
  // No yes mark is an abstention even with 0 seats, as many as the seats is still valid, and one
  // more is invalid.
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyBallot(c.yes, c.seats), c.t) << c.yes << "/" << c.seats;
  EXPECT_EQ(CountYes({MarkYes, MarkNo, MarkNo, MarkYes, MarkBlank}), 2);
  EXPECT_EQ(NextMark(MarkBlank), MarkYes);
  EXPECT_EQ(NextMark(MarkYes), MarkNo);
  EXPECT_EQ(NextMark(MarkNo), MarkBlank);
}

TEST(Classification, BatchCountAnswers) {
  struct {
    const char* answer;
    std::optional<int> n;
  } cases[] = {{"", std::nullopt},
               {"abc", std::nullopt},
               {"3", 3},
               {"0", 0},
               {"-2", -2},
               {" 7 ", 7},
               {"99999999999", std::nullopt},
               {"3.5", std::nullopt},
               {"0x10", std::nullopt}};
  // Zero and negative answers parse as numbers; it is storeBallots that then stores nothing. Text
  // that is not a plain whole number, or does not fit an int, gives no value.
  for (const auto& c : cases)
    EXPECT_EQ(ParseBatchCount(QString::fromUtf8(c.answer)), c.n) << c.answer;
}

TEST(Tally, CountsFollowTheStoredBallots) {
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
  Election e(pf.open());
  ASSERT_TRUE(e.createDetailTable());
  Expected x{std::vector<std::array<int, 3>>(3, {0, 0, 0}), {}};
  ExpectCounts(e, x);
  const struct {
    BallotType t;
    std::vector<int> marks;
    int n;
  } ballots[] = {
      {BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 1},
      {BallotType::Valid, {MarkNo, MarkBlank, MarkYes}, 3},     // a batch
      {BallotType::Invalid, {MarkYes, MarkYes, MarkYes}, 1},    // counts for nobody
      {BallotType::Abstained, {}, 2},                           // stored without marks
      {BallotType::Valid, {MarkBlank, MarkBlank, MarkYes}, 0},  // nothing stored
      {BallotType::Valid, {MarkYes, MarkYes, MarkNo}, -2},      // nothing stored
  };
  for (const auto& b : ballots) {
    e.storeBallots(b.t, b.marks, b.n);
    x.add(b.t, b.marks, b.n);
    ExpectCounts(e, x);
  }
  // 1 + 3 + 1 + 2 ballots were stored; the rows with 0 and -2 used up no number.
  EXPECT_EQ(e.lastBallotNo(), QStringLiteral("7"));
  EXPECT_EQ(e.db().scalarInt(QStringLiteral("select count(*) from detail where \"甲\" is null")),
            2);
  // A full recount from scratch writes the same values.
  e.db().exec(QStringLiteral("update abc set zc=99,bzc=99,qq=99"));
  // The statement above set every candidate's stored totals to 99, so only totals rebuilt from the
  // ballots can match.
  e.recountCandidates();
  ExpectCounts(e, x);
  // Undo removes the highest ballot, one of a batch at a time.
  e.undoLastBallot();
  e.undoLastBallot();
  // The two highest ballots are the abstentions, so the total goes from 7 to 5 and no candidate's
  // count changes.
  x.counters.abstained -= 2;
  x.counters.total -= 2;
  ExpectCounts(e, x);
  e.clearCounts();
  ExpectCounts(e, Expected{std::vector<std::array<int, 3>>(3, {0, 0, 0}), {}});
  EXPECT_EQ(e.db().columns(QStringLiteral("detail")).size(), 5);  // emptied, columns kept
  EXPECT_EQ(e.lastBallotNo(), QString());
}

TEST(Tally, CandidateAddedDuringARunCountsNowhereOnEarlierBallots) {
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  Election e(pf.open());
  ASSERT_TRUE(e.createDetailTable());
  e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 2);
  pf.addCandidates({QStringLiteral("丙")});
  e.addDetailColumn(QStringLiteral("丙"));
  e.storeBallots(BallotType::Valid, {MarkBlank, MarkNo, MarkYes}, 1);
  e.recountCandidates();
  const auto list = e.candidates();
  EXPECT_EQ(list[2].yes, 1);
  // The two ballots stored before 丙 joined hold no mark for it, which is not the same as a blank
  // one, so they add to neither count.
  EXPECT_EQ(list[2].no + list[2].blank, 0);
  EXPECT_EQ(list[0].blank, 1);
}

TEST(Tally, AFailingStoreStoresNothing) {
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  Election e(pf.open());
  ASSERT_TRUE(e.createDetailTable());
  e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 1);
  // Marks that no longer match the ballot table are refused as a whole.
  EXPECT_THROW(e.storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkYes}, 5), DbError);
  // A recount that fails (a candidate without a column) rolls back too.
  pf.addCandidates({QStringLiteral("丁")});
  // 丁 is in the candidate list but addDetailColumn was not called for it, so the recount after the
  // insert fails.
  EXPECT_THROW(e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 4), DbError);
  // Without the rollback the four new ballots would make this 5.
  EXPECT_EQ(e.db().scalarInt(QStringLiteral("select count(*) from detail")), 1);
  EXPECT_FALSE(e.db().inTransaction());
  EXPECT_EQ(e.candidates()[0].yes, 1);
}

TEST(Tally, ChangesByAnotherConnectionAreNoticed) {
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("甲")});
  Election e(pf.open());
  ASSERT_TRUE(e.createDetailTable());
  e.storeBallots(BallotType::Valid, {MarkYes}, 1);
  {
    Database other = pf.open();
    other.exec(QStringLiteral("insert into detail(\"票类型\",\"甲\") values('有效票','O')"));
  }
  // The row inserted above bypassed Election, so no total was updated for it. This store has to
  // pick it up as well: 1 + 1 + 1 = 3.
  e.storeBallots(BallotType::Valid, {MarkYes}, 1);
  EXPECT_EQ(e.candidates()[0].yes, 3);
  EXPECT_EQ(e.countBallots().total, 3);
}

TEST(Tally, RandomBallotsAgreeWithAnIndependentCount) {
  ProgramFolder pf;
  QStringList names;
  for (int i = 0; i < 12; ++i) names << QStringLiteral("候选%1").arg(i);
  pf.addCandidates(names);
  Election e(pf.open());
  ASSERT_TRUE(e.createDetailTable());
  Expected x{std::vector<std::array<int, 3>>(12, {0, 0, 0}), {}};
  // The fixed seed gives the same ballots on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int b = 0; b < 200; ++b) {
    std::vector<int> marks(12);
    for (int& m : marks) m = int(rng() % 3);
    const BallotType t = ClassifyBallot(CountYes(marks), 5);
    // Gives 0, 1 or 2, so batches and stores of nothing are both mixed in.
    const int n = int(rng() % 3);
    // Abstentions are stored without marks, while x gets the full marks; add() ignores them for
    // any type but Valid.
    e.storeBallots(t, t == BallotType::Abstained ? std::vector<int>{} : marks, n);
    x.add(t, marks, n);
  }
  ExpectCounts(e, x);
}

TEST(Tally, BatchQuestionLimit) {
  struct {
    int n;
    std::optional<int> left;
    bool asks;
  } cases[] = {{1000, {}, false}, {1001, {}, true}, {30000000, {}, true},
               {40, 40, false},   {41, 40, true},   {2000, 5000, false}};
  // With the ballots left unknown, more than 1000 brings the question. When they are known only
  // that number matters: 2000 of 5000 passes, 41 of 40 asks.
  for (const auto& c : cases) EXPECT_EQ(BatchNeedsQuestion(c.n, c.left), c.asks) << c.n;
}

TEST(Tally, EngineErrorsAreExplainedInChinese) {
  const QString english = QStringLiteral("ambiguous column name: X");
  // The engine's own message stays in brackets after the explanation, and a message not recognised
  // gets a general opening.
  const QString text = ExplainEngineError(english);
  EXPECT_TRUE(text.startsWith(QStringLiteral("明细表的列名有冲突"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("（") + english + QStringLiteral("）")));
  EXPECT_TRUE(ExplainEngineError(QStringLiteral("database or disk is full"))
                  .startsWith(QStringLiteral("磁盘已满")));
  EXPECT_TRUE(
      ExplainEngineError(QStringLiteral("something new")).startsWith(QStringLiteral("数据库出错")));
}

// A cancelled batch leaves nothing, not even its first row, and the next
// store counts from the ballots that are there.
TEST(Tally, CancelledBatchStoresNothing) {
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("x"), QStringLiteral("k")});
  Election e(pf.open());
  ASSERT_TRUE(e.createDetailTable());
  Expected x{{{0, 0, 0}, {0, 0, 0}}, {}};
  e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 3);
  x.add(BallotType::Valid, {MarkYes, MarkNo}, 3);
  int reports = 0;
  // The callback lets the first report pass and returns false on the second, so the cancel comes
  // after rows have already been inserted.
  EXPECT_FALSE(e.storeBallots(BallotType::Valid, {MarkNo, MarkYes}, Election::kBatchChunk * 2,
                              [&](int) { return ++reports < 2; }));
  EXPECT_EQ(reports, 2);
  ExpectCounts(e, x);
  // Five more than one chunk, so the last chunk is a partial one and must be stored too.
  EXPECT_TRUE(e.storeBallots(BallotType::Abstained, {}, Election::kBatchChunk + 5,
                             [&](int done) { return done > 0; }));
  x.add(BallotType::Abstained, {}, Election::kBatchChunk + 5);
  ExpectCounts(e, x);
}
