#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/database.h"
#include "documents/docx_writer.h"

namespace qm {

inline const QString kBallotPaperName = QStringLiteral("选票");

// Builds the blank ballot paper into doc: the heading, one column per
// candidate of abc (in number order), the empty write-in table and the three
// instructions, the last naming seatCount. Throws DbError when the query
// fails.
void BuildBallotPaper(DocxWriter& doc, Database& db, const QString& titleText, int seatCount);

// Columns (the row titles' included) one block of the candidates' table may
// have on a portrait page so that each cell is at least 10 mm wide and holds
// the longest name in at most three lines of 10 pt.
int BallotColumnsPerBlock(const QStringList& names);
// The candidates in number order, cut into blocks of at most that many; one
// block when the list fits.
std::vector<QStringList> SplitBallotColumns(const QStringList& names);

}  // namespace qm
