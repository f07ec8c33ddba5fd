// The shared contract of travelling ballots: identities born with a ballot,
// withdrawals that travel, and a union that is idempotent and keeps every
// ballot once.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <memory>
#include <random>

#include "merge/ballot_union.h"
#include "support/test_util.h"
#include "tally/election.h"

namespace qm {
namespace {

using test::ProgramFolder;

const QStringList kNames = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};

struct File {
  ProgramFolder folder;
  std::unique_ptr<Election> election;
  File() {
    folder.addCandidates(kNames);
    election = std::make_unique<Election>(folder.open());
    EXPECT_TRUE(election->createDetailTable());
  }
};

TEST(BallotUnion, StoredBallotsCarryIdentityAndUndoLeavesAWithdrawal) {
  File a;
  a.election->storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 1);
  a.election->storeBallots(BallotType::Abstained, {MarkBlank, MarkBlank, MarkBlank}, 3);
  std::vector<TravellingBallot> ballots = ReadTravellingBallots(*a.election);
  ASSERT_EQ(ballots.size(), 4u);
  QSet<QString> uids;
  for (const TravellingBallot& b : ballots) {
    EXPECT_TRUE(IsBallotUid(b.uid)) << b.uid.toStdString();
    EXPECT_EQ(b.origin, OwnOrigin(*a.election));
    EXPECT_EQ(b.storedAt.size(), 19);
    uids.insert(b.uid);
  }
  EXPECT_EQ(uids.size(), 4);  // a batch is four ballots, each its own
  EXPECT_EQ(ballots[0].type, QStringLiteral("有效票"));
  EXPECT_EQ(ballots[0].marks,
            (QStringList{QStringLiteral("O"), QStringLiteral("X"), QStringLiteral(" ")}));
  EXPECT_TRUE(ballots[1].marks[0].isNull());  // an abstained ballot stores its type alone

  const auto removed = a.election->undoLastOwnBallot();
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->number, 4);
  const std::vector<BallotWithdrawal> w = ReadWithdrawals(*a.election);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].uid, ballots[3].uid);
  EXPECT_EQ(w[0].where, OwnOrigin(*a.election));
}

TEST(BallotUnion, UnionAddsOnceRemovesWithdrawnAndIsIdempotent) {
  File a, b;
  a.election->storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 3);
  b.election->storeBallots(BallotType::Valid, {MarkNo, MarkYes, MarkYes}, 2);

  UnionResult r =
      ApplyUnion(*b.election, ReadTravellingBallots(*a.election), ReadWithdrawals(*a.election));
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.removed, 0);
  EXPECT_EQ(b.election->countBallots().total, 5);
  // The same input again changes nothing.
  r = ApplyUnion(*b.election, ReadTravellingBallots(*a.election), ReadWithdrawals(*a.election));
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(b.election->countBallots().total, 5);
  // A merged ballot keeps its identity and origin, and is never undone here.
  const auto there = ReadTravellingBallots(*b.election);
  EXPECT_EQ(there[4].uid, ReadTravellingBallots(*a.election)[2].uid);
  EXPECT_EQ(there[4].origin, OwnOrigin(*a.election));
  EXPECT_EQ(b.election->lastUndoableBallot()->number, 2);
  // B's own ballots alone: the two it stored, none of A's.
  BallotCounters own;
  const std::vector<Candidate> ownCounts = b.election->ownCandidates(&own);
  EXPECT_EQ(own.total, 2);
  EXPECT_EQ(own.valid, 2);
  ASSERT_EQ(ownCounts.size(), 3u);
  EXPECT_EQ(ownCounts[0].yes, 0);
  EXPECT_EQ(ownCounts[0].no, 2);
  EXPECT_EQ(ownCounts[1].yes, 2);
  EXPECT_EQ(b.election->candidates()[0].yes, 3);  // the whole election's stay in abc

  // A withdraws its last ballot: the union takes it out of B too, and it
  // never comes back from a file that still holds it.
  const auto before = ReadTravellingBallots(*a.election);
  a.election->undoLastOwnBallot();
  r = ApplyUnion(*b.election, ReadTravellingBallots(*a.election), ReadWithdrawals(*a.election));
  EXPECT_EQ(r.removed, 1);
  r = ApplyUnion(*b.election, before, {});
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(b.election->countBallots().total, 4);
  const auto yes = b.election->candidates();
  EXPECT_EQ(yes[0].yes, 2);  // the recount went with it
  EXPECT_EQ(yes[1].yes, 2);
}

TEST(BallotUnion, RefusesBallotsOfOtherColumnsOrMalformedIdentities) {
  File a;
  TravellingBallot b{QStringLiteral("0123456789abcdef0123456789abcdef"),
                     {},
                     {},
                     QStringLiteral("有效票"),
                     {QStringLiteral("O")}};
  EXPECT_THROW(ApplyUnion(*a.election, {b}, {}), DbError);
  b.marks = {QStringLiteral("O"), QStringLiteral("X"), QStringLiteral(" ")};
  b.uid = QStringLiteral("'; drop table detail; --");
  EXPECT_THROW(ApplyUnion(*a.election, {b}, {}), DbError);
  EXPECT_THROW(ApplyUnion(*a.election, {}, {{QStringLiteral("XYZ"), {}, {}}}), DbError);
  EXPECT_EQ(a.election->countBallots().total, 0);
}

// A station takes in a few ballots at a time and keeps its counts by
// addition. Whatever is stored, undone, written by another connection to the
// same file or taken in twice, the counts kept equal a full recount.
TEST(BallotUnion, CountsKeptByAdditionEqualARecount) {
  for (int seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    File a, b;
    // The operator's window at B: the same file on a connection of its own.
    Election window(b.folder.open());
    std::vector<TravellingBallot> seen;
    for (int step = 0; step < 60; ++step) {
      const int what = int(rng() % 10);
      std::vector<int> marks(kNames.size());
      for (int& m : marks) m = int(rng() % 3);
      const BallotType type = BallotType(rng() % 3);
      if (what < 4) {
        a.election->storeBallots(type, marks, 1 + int(rng() % 2));
      } else if (what < 5) {
        a.election->undoLastOwnBallot();
      } else if (what < 6) {
        window.storeBallots(type, marks, 1);
      } else if (what < 7) {
        window.undoLastOwnBallot();
      } else {
        // A few of A's ballots, in any order, some again.
        const std::vector<TravellingBallot> all = ReadTravellingBallots(*a.election);
        std::vector<TravellingBallot> some;
        for (const TravellingBallot& t : all)
          if (rng() % 2 == 0) some.push_back(t);
        for (const TravellingBallot& t : seen)
          if (rng() % 4 == 0) some.push_back(t);
        std::shuffle(some.begin(), some.end(), rng);
        seen = all;
        const std::vector<BallotWithdrawal> w =
            rng() % 2 ? ReadWithdrawals(*a.election) : std::vector<BallotWithdrawal>{};
        ApplyUnion(*b.election, some, w);
        const std::vector<Candidate> kept = b.election->candidates();
        const BallotCounters counters = b.election->countBallots();
        Election recount(b.folder.open());
        recount.recountCandidates();
        ASSERT_EQ(recount.candidates(), kept) << "step " << step;
        ASSERT_EQ(recount.countBallots(), counters) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace qm
