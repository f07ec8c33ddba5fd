#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "db/database.h"
#include "tally/ballot.h"

namespace qm {

// One row of the candidate table abc.
struct Candidate {
  int id = 0;
  QString name;
  int yes = 0;
  int no = 0;
  int blank = 0;
  bool writeIn = false;
  bool operator==(const Candidate&) const = default;
};

// The four ballot counters, always recomputed from detail.
struct BallotCounters {
  int valid = 0;
  int invalid = 0;
  int abstained = 0;
  int total = 0;
  bool operator==(const BallotCounters&) const = default;
};

// A full count of the ballot table: zc, bzc and qq per candidate column
// (the columns of detail after id and 票类型) and the four counters.
struct BallotTally {
  QStringList columns;
  std::vector<std::array<int, 3>> counts;
  BallotCounters counters;
};
// Counts every ballot of detail on the given connection, which may be a
// worker's, or those a condition on detail's columns keeps; a long count
// stops at TaskCancelled. Throws DbError when the ballots cannot be read.
BallotTally CountDetail(Database& db, const QString& where = QString());

// Label texts of the info-label row.
QString ValidLabelText(int n);
QString InvalidLabelText(int n);
QString AbstainedLabelText(int n);
QString TotalLabelText(int n);
QString LastBallotLabelText(const QString& lastId);
QString SeatsLabelText(int seats);          // "应选人数：≤5"
QString SeatsStandardLabelText(int seats);  // "有效票标准：≤5", during a started run

inline const QString kCreateDetailFailed =
    QStringLiteral("生成明细表失败！请确认候选人姓名不重复，姓名中无(),;/?\\等特殊字符。");

// The election database and the tally over it: the candidate table abc, the
// ballot table detail, detailColumns and the four ballot counters.
class Election {
 public:
  // Opening the election database gives ballots of earlier versions their
  // identities (see EnsureBallotIdentities).
  explicit Election(Database db);

  Database& db() { return db_; }

  // select * from abc order by id (rows of one number in the order they came)
  std::vector<Candidate> candidates();
  // The same rows with the counts of the ballots this station stored itself
  // (those taken in from other stations or files left out), as a recount of
  // those gives them, and their four counters. Reads only.
  std::vector<Candidate> ownCandidates(BallotCounters* counters);

  bool tableExists(const QString& name) { return db_.tableExists(name); }
  // The lowest candidate number; 0 with none (or a candidate numbered 0).
  int lowestCandidateNumber();
  // Every candidate has a number of its own (none is missing or shared).
  bool candidateNumbersUnique();
  // How many candidates the list holds.
  int candidateCount();
  // How many ballots detail holds (it must exist).
  int ballotCount();

  // --- ballot table ---------------------------------------------------
  // (Re)creates detail with one column per candidate, in number order, and
  // zeroes every candidate's counts, in one transaction: on failure the old
  // table and counts stay. False with the creation-failure message in *error
  // when the table could not be made; a database error (the file held by
  // another program) is thrown.
  bool createDetailTable(QString* error = nullptr);
  void addDetailColumn(const QString& name);
  void loadDetailColumns();
  // Column names of detail without id, beginning with 票类型.
  const QStringList& detailColumns() const { return detailColumns_; }
  // The same joined by commas, as the ballot insert lists them.
  QString detailColumnsText() const { return detailColumns_.join(QLatin1Char(',')); }

  // --- counts -----------------------------------------------------------
  // Recomputes the four counters when detail exists; otherwise they keep
  // their values.
  const BallotCounters& countBallots();
  const BallotCounters& counters() const { return cache_.counters; }
  // Counters known otherwise (no ballot table): the next count recounts.
  void setCounters(const BallotCounters& c) {
    cache_.counters = c;
    cache_.valid = false;
  }
  // Rewrites zc, bzc and qq of every candidate from detail, in one pass.
  void recountCandidates();
  // The counters by ballot type alone, without reading the marks: what the
  // first window shows of a large file while the full count runs elsewhere.
  // The candidates meanwhile show the counts stored with the ballots. Throws
  // DbError when detail is no ballot table.
  BallotCounters quickCounters();
  // Takes a full count made on another connection of exactly the ballots
  // this connection sees (the caller made sure nothing changed since):
  // stored candidate counts that differ are corrected in one transaction,
  // and the count serves as the tally from then on. Returns the candidates
  // whose stored counts were corrected.
  int adoptTally(const BallotTally& tally);
  // The count the last recountCandidates() wrote, also inside a transaction
  // (holds once that transaction is committed).
  const BallotTally& lastRecount() const { return lastRecount_; }
  // Changes whenever anything in the file changes, through this connection
  // or any other.
  std::pair<qint64, qint64> changeMark();
  // Text of the highest ballot number; empty with no ballots.
  QString lastBallotNo();
  // Type of the ballot with the highest number; nullopt without ballots or
  // when its type is none of the three.
  std::optional<BallotType> lastBallotType();

  // --- ballots ----------------------------------------------------------
  // Stores n identical ballots and the recount they cause in one
  // transaction: on any failure nothing is stored and the counts stay those
  // of the stored ballots. An abstained ballot stores its type alone. Marks
  // are written by position onto the candidate columns. Returns after the
  // commit; n <= 0 stores nothing. A batch is copied in chunks of
  // kBatchChunk rows; after each, progress(rows stored so far) may return
  // false to cancel: then nothing of the batch is stored and the result is
  // false.
  bool storeBallots(BallotType type, const std::vector<int>& marks, int n,
                    const std::function<bool(int)>& progress = {});
  static constexpr int kBatchChunk = 20000;
  // The ballot undo would take: the last ballot this file itself stored
  // (before or after the file was copied or moved), never a merged one.
  struct RemovedBallot {
    qint64 number = 0;
    QString type;  // as stored: "有效票", "废票" or "弃权票"
  };
  std::optional<RemovedBallot> lastUndoableBallot();
  // Removes that ballot, leaves a withdrawal record of its identity and
  // recounts, in one transaction. Returns the ballot removed; nothing when
  // there is none.
  std::optional<RemovedBallot> undoLastOwnBallot();
  void undoLastBallot() { undoLastOwnBallot(); }
  // The number of the file's own ballots (those not merged from elsewhere).
  int ownBallotCount();
  // Zeroes every count and, when detail exists, empties it.
  void clearCounts();
  // update abc set zc=0,bzc=0,qq=0
  void zeroCandidateCounts();

  // Forget the tally cache: the next store recounts fully. Called by every
  // writer of detail outside this class (the merge, for instance).
  void invalidateTally() {
    cache_.valid = false;
    adding_.valid = false;
  }

  // A writer of detail outside this class that only adds ballots (the
  // union), in its own transaction, keeps the counts without a recount:
  // beginAdding() before its first write (the tally as it stands, from the
  // cache when that is current, counted afresh otherwise), countAdded() for
  // each ballot it inserted, finishAdding() to write the counts that
  // changed, before its commit; addingCommitted() after it. After a
  // rollback, invalidateTally().
  void beginAdding();
  void countAdded(const QString& type, const QStringList& marks);
  void finishAdding();
  void addingCommitted();

 private:
  struct Tally : BallotTally {
    bool valid = false;
    qint64 dataVersion = -1;
    qint64 totalChanges = -1;
  };

  // Every ballot of detail, or those the condition on detail's columns
  // keeps.
  Tally fullTally(const QString& where = QString());
  bool cacheCurrent();
  // Returns the candidates whose counts were written.
  int writeCandidateCounts(const Tally& t, const Tally* before);
  void remember(Tally t);
  qint64 dataVersion();
  qint64 totalChanges();

  Database db_;
  QStringList detailColumns_;
  Tally cache_;
  BallotTally lastRecount_;
  Tally adding_;  // between beginAdding() and addingCommitted()
  Tally addingBefore_;
};

}  // namespace qm
