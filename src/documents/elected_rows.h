#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "db/database.h"
#include "tally/elected.h"

namespace qm {

// A candidate of abc with the outcome of the majority rule.
struct ElectedRow {
  int id = 0;
  QString name;
  int yes = 0;
  ElectedStatus status = ElectedStatus::NotElected;
};

// Every candidate (write-ins too) in number order, decided by the rule over
// the yes counts stored in abc. Throws DbError when the query fails.
std::vector<ElectedRow> ElectedRows(Database& db, const ElectionRule& rule,
                                    ElectionOutcome* outcome = nullptr);

// The report's paragraphs on the elected: "当选人：…" in order of votes; how
// many of the seats are filled and the majority they needed; then the tie if
// any. A void vote or an unknown base is said in one sentence.
QStringList ElectedParagraphs(const std::vector<ElectedRow>& rows, const ElectionOutcome& outcome);

}  // namespace qm
