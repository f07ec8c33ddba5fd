#pragma once

#include <QString>
#include <QStringList>

namespace qm {

class Database;

// The one set of rules for a candidate's name, wherever a name enters the
// list (the editor's grid, the text import, 添加候选人 and 添加另选人). A name
// is also the name of its column in the ballot table and goes into the
// spreadsheets and documents, so it must be one line of visible text.
//
// Why a name (already trimmed, see TrimName) cannot be a candidate's name, in
// Chinese without a closing mark ("姓名中不能有“;”"); empty when it can.
// Refused: an empty name or one of spaces only, one that begins with a digit
// 0-9, one holding any of ( ) , ; / ? \ " ' or a control character (a tab),
// and the names of the ballot table's own columns (id, 票类型).
QString CandidateNameProblem(const QString& name);

// How many candidates the ballot table can hold: the engine's column limit
// less the table's own two columns (id and 票类型).
int MaxCandidates(Database& db);
// "候选人最多 N 名"
QString MaxCandidatesText(int max);

}  // namespace qm
