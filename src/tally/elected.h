#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace qm {

// What the meeting knows about the vote besides the ballots: each number
// unknown until it is entered.
enum class MajorityBase { BallotsCollected = 0, DelegatesPresent = 1, DelegatesDue = 2 };

struct ElectionFacts {
  std::optional<int> delegatesDue;      // 应到代表
  std::optional<int> delegatesPresent;  // 实到代表
  std::optional<int> ballotsIssued;     // 发出选票
  MajorityBase base = MajorityBase::BallotsCollected;
  bool operator==(const ElectionFacts&) const = default;
};

inline constexpr int kFactMax = 1000000;

// The number more than half of which elects: the ballots collected (always
// known) or one of the entered numbers (nullopt while it is unknown).
std::optional<int> MajorityBaseValue(const ElectionFacts& facts, int ballotsCollected);

// More ballots collected than issued voids the vote.
bool MoreCollectedThanIssued(const ElectionFacts& facts, int ballotsCollected);

enum class ElectedStatus { NotElected, Elected, Tied };

struct ElectionOutcome {
  // More ballots collected than issued: the vote is void and nobody is
  // elected, whatever the counts.
  bool voided = false;
  int seats = 0;
  std::optional<int> base;            // of the majority, when known
  std::optional<int> threshold;       // least yes count that is more than half the base
  std::vector<ElectedStatus> status;  // one per candidate, in the order given
  int tiedSeats = 0;                  // seats left to the candidates marked Tied
  int electedCount() const;
  bool operator==(const ElectionOutcome&) const = default;
};

// What decides the outcome besides the yes counts.
struct ElectionRule {
  int seats = 0;
  std::optional<int> base;  // of the majority; unknown elects nobody
  bool voided = false;      // more ballots collected than issued
  bool operator==(const ElectionRule&) const = default;
};

// The rule for a vote from the seats, the entered facts and the ballots
// collected so far.
ElectionRule RuleOf(int seats, const ElectionFacts& facts, int ballotsCollected);

// Who is elected: a candidate needs more than half of the base; of those,
// the ones with the most yes votes fill the seats. Candidates with equal
// votes at the last seat, when they are more than the seats left, are Tied
// (a further vote decides); equal votes that all fit are all elected. No
// base (unknown) elects nobody and has no threshold.
ElectionOutcome DecideElected(const std::vector<int>& yes, int seats, std::optional<int> base);

// The outcome every view shows (chart, summary, report): a void vote elects
// nobody and has no majority line; otherwise DecideElected.
ElectionOutcome DecideOutcome(const std::vector<int>& yes, const ElectionRule& rule);

// Parses a number of the election-facts dialog: empty is unknown, otherwise
// a whole number 0..kFactMax. False when the text is neither.
bool ParseFact(const QString& text, std::optional<int>* value);

}  // namespace qm
