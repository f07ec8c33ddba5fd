/*
 * Binds exports, document builds and the count check to an image of the session's database, and
 * imports candidates straight into a database file. The job makers read what they need from the
 * session at once and capture it by value; the lambda they return opens the image into a local
 * Database and passes both on to the routine that does the work. The two import functions return
 * no job: they do the whole import before returning, so they are called on the worker itself.
 */
#include "session/worker_jobs.h"

#include <memory>

#include "candidates/candidate_list.h"
#include "db/background_task.h"
#include "documents/ballot_paper.h"
#include "documents/exports.h"
#include "documents/report.h"
#include "session/counting_session.h"
#include "settings/election_facts.h"

namespace qm {

namespace {

// Shared, because a job is a copyable function; opened once, on the worker.
std::shared_ptr<DatabaseImage> ImageOf(CountingSession& s) {
  return std::make_shared<DatabaseImage>(DatabaseImage::of(s.election().db()));
}

}  // namespace

WorkerJob ExportSummaryJob(CountingSession& s, const QString& path, bool byYesCount) {
  std::optional<SummaryElected> elected;
  // Stays empty when the setting is off, and the export then gets no election rule.
  if (s.settings().read(keys::ShowElected)) elected = s.electionRule();
  // The init capture calls ImageOf while the job is being made, not when it runs, so later changes
  // in the session do not reach it.
  return [image = ImageOf(s), path, byYesCount, elected] {
    Database db = image->open();
    ExportSummary(db, path, byYesCount ? SummaryOrder::ByYesCount : SummaryOrder::ById, {},
                  elected);
  };
}

WorkerJob ExportBallotDetailsJob(CountingSession& s, const QString& path) {
  return [image = ImageOf(s), path] {
    Database db = image->open();
    ExportBallotDetails(db, path);
  };
}

WorkerJob ExportDetailStatisticsJob(CountingSession& s, const QStringList& columns,
                                    const QString& path) {
  return [image = ImageOf(s), columns, path] {
    Database db = image->open();
    ExportDetailStatistics(db, columns, path);
  };
}

DocumentJob ReportJob(CountingSession& s, const QString& titleText, int order, const QDate& date) {
  ReportInput in;
  // The counters as they stand: the copy holds exactly the ballots they count.
  in.counters = s.election().counters();
  in.titleText = titleText;
  in.order = order;
  in.date = date;
  // Facts, flag and seats are read into the input now, because the lambda must not use s.
  in.facts = ReadElectionFacts(s.settings());
  in.showElected = s.settings().read(keys::ShowElected);
  in.seats = s.runState().seats;
  return [image = ImageOf(s), in](DocxWriter& doc) {
    Database db = image->open();
    BuildCountingReport(doc, db, in);
  };
}

DocumentJob BallotPaperJob(CountingSession& s, const QString& titleText) {
  // Copied to a local so that the lambda captures a number and not the session.
  const int seats = s.runState().seats;
  return [image = ImageOf(s), titleText, seats](DocxWriter& doc) {
    Database db = image->open();
    BuildBallotPaper(doc, db, titleText, seats);
  };
}

CountCheckJob MakeCountCheckJob(CountingSession& s, const QString& otherFile) {
  return [image = ImageOf(s), otherFile] {
    Database db = image->open();
    return CheckCounts(db, otherFile);
  };
}

ImportResult ImportCandidateNamesInto(const QString& databasePath, const QStringList& names) {
  Database db = Database::open(databasePath);
  // With three names, reports 1 and 2 reach TaskCheckpoint and report 3 does not.
  return ImportCandidateNames(db, names, [](qsizetype done, qsizetype total) {
    // The last report comes after the commit: too late to stop.
    if (done < total) TaskCheckpoint(done, total);
  });
}

int ImportCandidatesInto(const QString& databasePath, const QByteArray& text) {
  Database db = Database::open(databasePath);
  const ImportResult r = ImportCandidateLines(db, text, [](qsizetype done, qsizetype total) {
    // The last report comes after the commit: too late to stop.
    if (done < total) TaskCheckpoint(done, total);
  });
  // Of the whole result only the line number is handed back.
  return r.failedLine;
}

}  // namespace qm
