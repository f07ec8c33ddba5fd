/*
 * Checks how yes counts become election results. DecideElected takes the counts, the seats and a
 * majority base, and gives a threshold and one status per candidate. MajorityBaseValue picks that
 * base from the recorded facts or the number of ballots collected. RuleOf joins seats, facts and
 * collected ballots into a rule, which DecideOutcome applies, electing nobody when the vote is
 * void. ParseFact turns typed text into such a fact.
 */
#include <gtest/gtest.h>

#include "tally/elected.h"

using namespace qm;

namespace {

constexpr auto N = ElectedStatus::NotElected;
constexpr auto E = ElectedStatus::Elected;
constexpr auto T = ElectedStatus::Tied;

// status[i] is the result for yes[i]. tiedSeats defaults to 0, so a row gives it only where
// candidates tie for seats that cannot hold them all.
struct Case {
  const char* what;
  std::vector<int> yes;
  int seats;
  std::optional<int> base;
  std::optional<int> threshold;
  std::vector<ElectedStatus> status;
  int tiedSeats = 0;
};

TEST(DecideElected, Table) {
  // The threshold is half the base rounded down, plus one: 60 and 61 both give 31, and 0 gives 1.
  // With {50, 40, 40, 35} and two seats, 50 takes one and both 40s are tied for the other; with
  // three seats the same pair fits and is elected.
  const Case cases[] = {
      {"no ballots", {0, 0, 0}, 2, 0, 1, {N, N, N}},
      {"everybody under half", {30, 29, 10}, 2, 60, 31, {N, N, N}},
      {"exactly half is not more than half", {30, 31}, 2, 60, 31, {N, E}},
      {"odd base", {31, 30}, 2, 61, 31, {E, N}},
      {"fewer above half than seats", {40, 50, 20}, 3, 60, 31, {E, E, N}},
      {"more above half than seats", {40, 50, 35, 45, 10}, 2, 60, 31, {N, E, N, E, N}},
      {"tie at the last seat", {50, 40, 40, 35}, 2, 60, 31, {E, T, T, N}, 1},
      {"three tied for two seats", {40, 40, 40}, 2, 60, 31, {T, T, T}, 2},
      {"tie above the last seat", {50, 50, 40, 35}, 3, 60, 31, {E, E, E, N}},
      {"tie filling the seats exactly", {50, 40, 40, 35}, 3, 60, 31, {E, E, E, N}},
      {"tie below the last seat", {50, 45, 40, 40}, 2, 60, 31, {E, E, N, N}},
      {"seats 0", {50, 40}, 0, 60, 31, {N, N}},
      {"base unknown", {50, 40}, 2, std::nullopt, std::nullopt, {N, N}},
      {"no candidates", {}, 3, 60, 31, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ElectionOutcome o = DecideElected(c.yes, c.seats, c.base);
    EXPECT_EQ(o.threshold, c.threshold);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.tiedSeats, c.tiedSeats);
  }
}

TEST(MajorityBaseValue, EachSourceAndUnknown) {
  ElectionFacts f;
  f.delegatesDue = 80;
  f.delegatesPresent = 70;
  // No base has been set yet, so this also fixes the default: the collected count passed as the
  // second argument.
  EXPECT_EQ(MajorityBaseValue(f, 65), 65);
  f.base = MajorityBase::DelegatesPresent;
  EXPECT_EQ(MajorityBaseValue(f, 65), 70);
  f.base = MajorityBase::DelegatesDue;
  EXPECT_EQ(MajorityBaseValue(f, 65), 80);
  // The same votes elect or not by the base the body's rules name.
  const std::vector<int> yes = {36};
  // 36 yes votes fall short of the 41 that a base of 80 needs, but pass the 33 needed for 65.
  EXPECT_EQ(DecideElected(yes, 1, MajorityBaseValue(f, 65)).status[0], N);
  f.base = MajorityBase::BallotsCollected;
  EXPECT_EQ(DecideElected(yes, 1, MajorityBaseValue(f, 65)).status[0], E);
  f.base = MajorityBase::DelegatesPresent;
  f.delegatesPresent.reset();
  // A chosen source without a value gives no base; it does not fall back to the 65 collected.
  EXPECT_EQ(MajorityBaseValue(f, 65), std::nullopt);
}

TEST(DecideOutcome, AVoidVoteElectsNobodyWhateverTheCounts) {
  ElectionFacts f;
  f.ballotsIssued = 60;
  const std::vector<int> yes = {50, 40, 10};
  // One ballot more than issued: the same counts elect nobody, and there is
  // no majority line to draw.
  const ElectionRule voidRule = RuleOf(2, f, 61);
  EXPECT_TRUE(voidRule.voided);
  const ElectionOutcome v = DecideOutcome(yes, voidRule);
  EXPECT_TRUE(v.voided);
  EXPECT_EQ(v.status, (std::vector<ElectedStatus>{N, N, N}));
  EXPECT_EQ(v.threshold, std::nullopt);
  EXPECT_EQ(v.electedCount(), 0);
  // The seats are still reported for a void vote.
  EXPECT_EQ(v.seats, 2);

  // Exactly as many collected as issued is not void.
  const ElectionOutcome ok = DecideOutcome(yes, RuleOf(2, f, 60));
  EXPECT_FALSE(ok.voided);
  EXPECT_EQ(ok.status, (std::vector<ElectedStatus>{E, E, N}));
  EXPECT_EQ(ok.base, 60);
  EXPECT_EQ(ok.threshold, 31);
  EXPECT_EQ(ok.electedCount(), 2);
}

TEST(MoreCollectedThanIssued, OnlyWhenIssuedKnownAndExceeded) {
  ElectionFacts f;
  EXPECT_FALSE(MoreCollectedThanIssued(f, 1000));
  f.ballotsIssued = 60;
  EXPECT_FALSE(MoreCollectedThanIssued(f, 60));
  EXPECT_TRUE(MoreCollectedThanIssued(f, 61));
}

TEST(ParseFact, NumbersInRangeOrEmpty) {
  const struct {
    const char* text;
    bool ok;
    std::optional<int> value;
  } cases[] = {
      {"", true, std::nullopt},
      {"  ", true, std::nullopt},
      {"0", true, 0},
      {" 120 ", true, 120},
      {"1000000", true, 1000000},
      {"1000001", false, {}},
      {"-1", false, {}},
      {"12a", false, {}},
      {"1.5", false, {}},
      {"99999999999999999999", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value no row expects, so blank text passes only if ParseFact clears it. After
    // refused text the value is not checked.
    std::optional<int> v = 7;
    EXPECT_EQ(ParseFact(QString::fromUtf8(c.text), &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

}  // namespace
