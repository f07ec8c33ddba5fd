/*
 * Rules for a single ballot: counting its yes marks, classing it against the seats, stepping and
 * lettering marks, and reading a batch count.
 */
#include "tally/ballot.h"

namespace qm {

QString BallotTypeText(BallotType t) {
  switch (t) {
    case BallotType::Valid:
      return kTypeValid;
    case BallotType::Invalid:
      return kTypeInvalid;
    case BallotType::Abstained:
      return kTypeAbstained;
  }
  // Reached only by a value outside the enumerators.
  return kTypeValid;
}

// Zero is tested first, so a ballot with only no marks counts as abstained. With 3 seats, 3 yes
// marks are valid and 4 invalid.
BallotType ClassifyBallot(int yesCount, int seatCount) {
  if (yesCount == 0) return BallotType::Abstained;
  if (yesCount > seatCount) return BallotType::Invalid;
  return BallotType::Valid;
}

int CountYes(const std::vector<int>& marks) {
  int y = 0;
  for (int m : marks) y += (m == MarkYes) ? 1 : 0;
  return y;
}

QString MarkLetter(int mark) {
  switch (mark) {
    case MarkYes:
      return QStringLiteral("O");
    case MarkNo:
      return QStringLiteral("X");
    default:
      return QStringLiteral(" ");
  }
}

int NextMark(int mark) {
  return (mark + 1) % 3;
}

std::optional<int> ParseBatchCount(const QString& answer) {
  const QString t = answer.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const int n = t.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

}  // namespace qm
