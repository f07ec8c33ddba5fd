#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tally/election.h"

namespace qm {

// A batch larger than this is asked about first when the number of ballots
// issued is not known.
inline constexpr int kBatchQuestionLimit = 1000;

// Whether a batch of n ballots is more than the ballots plausibly left:
// more than ballotsLeft when the election's figures give it, otherwise more
// than kBatchQuestionLimit.
bool BatchNeedsQuestion(int n, std::optional<int> ballotsLeft = std::nullopt);

QString BatchQuestionText(int n);
inline const QString kBatchNotPositive =
    QStringLiteral("批量数量必须是大于0的整数，选票没有保存，标记保持不变。");

// The question asked before a new run empties a ballot table that holds
// ballots.
QString AskDiscardBallotsText(int ballots);

// A Chinese explanation of an engine error of the ballot path (the file and
// disk faults as every database error explains them), with the engine's own text after
// it.
QString ExplainEngineError(const QString& engineMessage);

// One line per candidate whose name cannot be a column of the ballot table:
// empty or spaces only, the same as another (letter case does not count) or the same as a
// column the table has anyway. Empty when every name will do.
QStringList CandidateNameProblems(const std::vector<Candidate>& list);

}  // namespace qm
