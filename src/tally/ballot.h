#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace qm {

// Mark of one candidate on the ballot being entered.
enum Mark : int { MarkBlank = 0, MarkYes = 1, MarkNo = 2 };

enum class BallotType { Valid, Invalid, Abstained };

inline const QString kTypeValid = QStringLiteral("有效票");
inline const QString kTypeInvalid = QStringLiteral("废票");
inline const QString kTypeAbstained = QStringLiteral("弃权票");

QString BallotTypeText(BallotType t);
// Y yes marks against the number of seats.
BallotType ClassifyBallot(int yesCount, int seatCount);
int CountYes(const std::vector<int>& marks);
// " ", "O" or "X" for a mark.
QString MarkLetter(int mark);
// The next mark of the cycle blank → yes → no → blank.
int NextMark(int mark);

// The batch count typed with Ctrl held: spaces trimmed at both ends, then a
// whole number in the 32-bit range. Anything else is no number.
std::optional<int> ParseBatchCount(const QString& answer);

inline const QString kAskAbstained = QStringLiteral("选票人数为0，是否视为弃权票？");
inline const QString kAskInvalid = QStringLiteral("选票人数超过规定值，是否视为废票？");

}  // namespace qm
