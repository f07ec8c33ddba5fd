/*
 * Turns yes counts and the meeting's figures into a result, without a database and without keeping
 * state. RuleOf condenses the figures into a rule; DecideOutcome settles a void vote itself and
 * otherwise passes seats and base on to DecideElected, which marks each candidate by position.
 */
#include "tally/elected.h"

#include <algorithm>
#include <functional>

namespace qm {

std::optional<int> MajorityBaseValue(const ElectionFacts& facts, int ballotsCollected) {
  switch (facts.base) {
    case MajorityBase::DelegatesPresent:
      return facts.delegatesPresent;
    case MajorityBase::DelegatesDue:
      return facts.delegatesDue;
    case MajorityBase::BallotsCollected:
      break;
  }
  return ballotsCollected;
}

bool MoreCollectedThanIssued(const ElectionFacts& facts, int ballotsCollected) {
  // While the issued number is unknown the vote is not void, and equal numbers are fine: 100
  // issued voids at 101 collected.
  return facts.ballotsIssued && ballotsCollected > *facts.ballotsIssued;
}

int ElectionOutcome::electedCount() const {
  return int(std::count(status.begin(), status.end(), ElectedStatus::Elected));
}

ElectionRule RuleOf(int seats, const ElectionFacts& facts, int ballotsCollected) {
  return {seats, MajorityBaseValue(facts, ballotsCollected),
          MoreCollectedThanIssued(facts, ballotsCollected)};
}

ElectionOutcome DecideOutcome(const std::vector<int>& yes, const ElectionRule& rule) {
  if (!rule.voided) return DecideElected(yes, rule.seats, rule.base);
  ElectionOutcome out;
  out.voided = true;
  out.seats = rule.seats;
  out.base = rule.base;
  out.status.assign(yes.size(), ElectedStatus::NotElected);
  return out;
}

ElectionOutcome DecideElected(const std::vector<int>& yes, int seats, std::optional<int> base) {
  ElectionOutcome out;
  out.seats = seats;
  out.status.assign(yes.size(), ElectedStatus::NotElected);
  if (!base || *base < 0) return out;
  out.base = base;
  // Integer division gives the least count above half: bases 10 and 11 both give 6, and base 0
  // gives 1, so a candidate without votes is not elected.
  out.threshold = *base / 2 + 1;
  // The threshold stays known without seats; returning here also keeps the index seats - 1 below
  // from going negative.
  if (seats <= 0) return out;

  // Yes counts of those over the threshold, most first.
  std::vector<int> over;
  for (int v : yes)
    if (v >= *out.threshold) over.push_back(v);
  std::sort(over.begin(), over.end(), std::greater<>());
  if (over.empty()) return out;

  if (int(over.size()) <= seats) {
    for (size_t i = 0; i < yes.size(); ++i)
      if (yes[i] >= *out.threshold) out.status[i] = ElectedStatus::Elected;
    return out;
  }
  // The votes of the last seat: those above it are elected; those with
  // exactly it share the seats left, or tie when they are too many.
  const int last = over[size_t(seats - 1)];
  // With 3 seats and 9, 7, 5, 5 over the threshold, last is 5, above 2, left 1 and atLast 2, so
  // both fives tie and tiedSeats is 1.
  const int above = int(std::count_if(over.begin(), over.end(), [&](int v) { return v > last; }));
  const int atLast = int(std::count(over.begin(), over.end(), last));
  const int left = seats - above;
  const bool tie = atLast > left;
  for (size_t i = 0; i < yes.size(); ++i) {
    if (yes[i] > last) {
      out.status[i] = ElectedStatus::Elected;
    } else if (yes[i] == last) {
      out.status[i] = tie ? ElectedStatus::Tied : ElectedStatus::Elected;
    }
  }
  if (tie) out.tiedSeats = left;
  return out;
}

bool ParseFact(const QString& text, std::optional<int>* value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    *value = std::nullopt;
    return true;
  }
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  // Signs are refused above, so what remains is a number over the limit or too long for qlonglong;
  // *value is untouched on failure.
  if (!ok || n > kFactMax) return false;
  *value = int(n);
  return true;
}

}  // namespace qm
