/*
 * Loads and stores the election facts; an unknown number is nullopt in memory and empty text in
 * the file. The store makes four separate writes, so replacing the file just once takes a
 * Settings::Batch around the call.
 */
#include "settings/election_facts.h"

namespace qm {

namespace {

std::optional<int> ReadFact(const Settings& s, const TextKey& k) {
  std::optional<int> v;
  if (!ParseFact(s.read(k), &v)) return std::nullopt;
  return v;
}

QString FactText(const std::optional<int>& v) {
  return v ? QString::number(*v) : QString();
}

}  // namespace

ElectionFacts ReadElectionFacts(const Settings& s) {
  ElectionFacts f;
  f.delegatesDue = ReadFact(s, keys::DelegatesDue);
  f.delegatesPresent = ReadFact(s, keys::DelegatesPresent);
  f.ballotsIssued = ReadFact(s, keys::BallotsIssued);
  const int base = s.read(keys::MajorityBaseKey);
  // The range test guards the cast: a stored 3 or -1 falls back to BallotsCollected.
  f.base = base >= 0 && base <= 2 ? MajorityBase(base) : MajorityBase::BallotsCollected;
  return f;
}

void WriteElectionFacts(Settings& s, const ElectionFacts& f) {
  s.write(keys::DelegatesDue, FactText(f.delegatesDue));
  s.write(keys::DelegatesPresent, FactText(f.delegatesPresent));
  s.write(keys::BallotsIssued, FactText(f.ballotsIssued));
  s.write(keys::MajorityBaseKey, int(f.base));
}

}  // namespace qm
