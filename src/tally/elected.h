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
  std::optional<int> threshold;       // least yes count that is more than half the base
  std::vector<ElectedStatus> status;  // one per candidate, in the order given
  int tiedSeats = 0;                  // seats left to the candidates marked Tied
  bool operator==(const ElectionOutcome&) const = default;
};

// Who is elected: a candidate needs more than half of the base; of those,
// the ones with the most yes votes fill the seats. Candidates with equal
// votes at the last seat, when they are more than the seats left, are Tied
// (a further vote decides); equal votes that all fit are all elected. No
// base (unknown) elects nobody and has no threshold.
ElectionOutcome DecideElected(const std::vector<int>& yes, int seats, std::optional<int> base);

// Parses a number of the election-facts dialog: empty is unknown, otherwise
// a whole number 0..kFactMax. False when the text is neither.
bool ParseFact(const QString& text, std::optional<int>* value);

}  // namespace qm
