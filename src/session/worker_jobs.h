#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "candidates/candidate_list.h"
#include "merge/count_check.h"

namespace qm {

class CountingSession;
class DocxWriter;

// Long work the window hands to a worker thread. Each job is made here, on
// the window's thread, from the session as it stands: a copy of the election
// database taken in one read (one consistent state, whatever is confirmed
// while the job runs) and the settings it needs. The job itself runs on the
// worker, on connections of its own, and touches nothing of the session.
// Jobs call TaskCheckpoint as they go and throw what the work on the window's
// thread would throw.
using WorkerJob = std::function<void()>;

WorkerJob ExportSummaryJob(CountingSession& s, const QString& path, bool byYesCount);
WorkerJob ExportBallotDetailsJob(CountingSession& s, const QString& path);
WorkerJob ExportDetailStatisticsJob(CountingSession& s, const QStringList& columns,
                                    const QString& path);

// Builds a document into the writer it is given.
using DocumentJob = std::function<void(DocxWriter& doc)>;
DocumentJob ReportJob(CountingSession& s, const QString& titleText, int order, const QDate& date);
DocumentJob BallotPaperJob(CountingSession& s, const QString& titleText);

// 核对 on a copy of this station's file.
using CountCheckJob = std::function<CountCheck()>;
CountCheckJob MakeCountCheckJob(CountingSession& s, const QString& otherFile);

// Imports the text's lines into the (empty) candidate list of the database
// file at path, on a connection of the worker's own, in one transaction: a
// cancelled import leaves the list as it was. The 1-based number of the
// line that failed, 0 when all went in.
inline const QString kImportCancelled = QStringLiteral("导入已取消，候选人名单没有改变。");
int ImportCandidatesInto(const QString& databasePath, const QByteArray& text);
// The names, checked already, as candidates 1..n; on the worker.
ImportResult ImportCandidateNamesInto(const QString& databasePath, const QStringList& names);

}  // namespace qm
