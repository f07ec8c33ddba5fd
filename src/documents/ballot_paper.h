#pragma once

#include <QString>

#include "db/database.h"
#include "documents/docx_writer.h"

namespace qm {

inline const QString kBallotPaperName = QStringLiteral("选票");

// Builds the blank ballot paper into doc: the heading, one column per
// candidate of abc (in number order), the empty write-in table and the three
// instructions, the last naming seatCount. Throws DbError when the query
// fails.
void BuildBallotPaper(DocxWriter& doc, Database& db, const QString& titleText, int seatCount);

}  // namespace qm
