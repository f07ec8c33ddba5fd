#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "candidates/candidate_list.h"
#include "documents/exports.h"
#include "merge/count_check.h"
#include "merge/merge.h"
#include "settings/run_state.h"
#include "settings/settings.h"
#include "tally/ballot.h"
#include "tally/ballot_caption.h"
#include "tally/elected.h"
#include "tally/election.h"
#include "tally/tally_snapshot.h"

namespace qm {

class DocxWriter;

// Where the counting run stands. Stored as zcjs: 0 while a run is open,
// 1 otherwise.
enum class RunPhase { NotStarted, Open, Ended };

// The commands whose presence depends on the phase.
enum class Command {
  StartRun,
  CandidatesMenu,
  AddCandidate,
  AddWriteIn,
  EditCandidates,
  Settings,
  ClearCounts,
  UndoLastBallot,
  EndRun,
  ExportMenu,
  ConfirmBallot,
};
inline constexpr Command kAllCommands[] = {
    Command::StartRun,    Command::CandidatesMenu, Command::AddCandidate,
    Command::AddWriteIn,  Command::EditCandidates, Command::Settings,
    Command::ClearCounts, Command::UndoLastBallot, Command::EndRun,
    Command::ExportMenu,  Command::ConfirmBallot};

struct CommandOffer {
  bool shown = false;
  bool enabled = false;
  bool operator==(const CommandOffer&) const = default;
};

// What each phase offers, one row per phase: the one place to change it.
CommandOffer OfferedIn(RunPhase phase, Command command);

// A question a command needs answered before it goes on. The window asks
// it and tells the session whether it was accepted.
struct Question {
  enum class Kind {
    LargeBatch,
    BeyondIssued,
    Abstained,
    Invalid,
    MergeUpdate,       // a merge would remove ballots the other file withdrew
    MergeSameStation,  // whether equal ballots of a file without identity are earlier ones
    ResumeUnknownRun,  // ballots stored, and the settings file does not say whether the run ended
  };
  Kind kind;
  QString text;
  bool okCancel = false;  // 确定/取消 (accepted by Ok); otherwise 是/否 (accepted by Yes)
  bool defaultAccept = false;
  bool operator==(const Question&) const = default;
};

// A refusal or failure to tell the operator; empty when all went well.
struct SessionMessage {
  QString text;
  bool isError = false;
  explicit operator bool() const { return !text.isEmpty(); }
};

// What undo says.
QString UndoneText(qint64 number, const QString& type);  // "已撤销 5 号选票（有效票）。"
// The question when ballots are stored and the settings file does not say
// whether their run was ended.
QString ResumeUnknownRunText(int ballots);
inline const QString kNothingToUndo = QStringLiteral("没有可以撤销的选票。");
inline const QString kNothingOwnToUndo =
    QStringLiteral("本站没有可以撤销的选票。从其他计票点合并来的选票请在“系统 → 合并记录”中撤回。");

// One ballot (or a batch of equal ones) ready to be stored.
struct BallotConfirmation {
  int count = 1;
  BallotType type = BallotType::Valid;
  std::vector<int> marks;
  std::vector<Question> questions;  // in the order they are asked
  // Set when the ballot may not be stored now (the operator is told, and
  // nothing is asked); then there are no questions.
  SessionMessage refusal;
};

// A candidate was added and the row of buttons with the new one's button is
// still to come: the marks on screen are not the whole ballot.
inline const QString kWaitForNewButton = QStringLiteral(
    "新候选人的按钮还没有出现，这张选票没有保存。\n请等新候选人的按钮出现后，重新录入这张选票。");
// The stored ballots could not be counted at start-up.
QString BallotsDamagedText(const QString& why);
// A resumed run whose seat count the settings file no longer holds.
inline const QString kSeatsUnsetForBallot = QStringLiteral(
    "应选人数未设置，无法判断有效票和废票，这张选票没有保存。\n请先在“设置”中填写应选人数，再确认这"
    "张选票。");
// The run has just started or resumed and the buttons are still to come.
inline const QString kWaitForButtons =
    QStringLiteral("候选人的按钮还没有出现，这张选票没有保存。\n请等按钮出现后再录入这张选票。");

// The question before ballots that take the ballots collected beyond those
// issued: for one ballot, a ballot entered twice is the likely slip; for a
// batch, a mistyped count.
QString BeyondIssuedText(int issued, int collectedAfter, int count);


// The counting run of one station: the election, the phase (its one copy;
// zcjs is its stored form), the marks being entered, the tally snapshot and
// the rules of every command. It asks nothing itself: what needs a question
// names it, and the caller answers. After each change it emits changed()
// once, saying what changed.
class CountingSession : public QObject {
  Q_OBJECT
 public:
  enum Change {
    PhaseChanged = 1,
    TallyChanged = 2,    // counters, candidates, elected
    DraftChanged = 4,    // the marks being entered
    CommandsChanged = 8  // what the phase offers
  };
  Q_DECLARE_FLAGS(Changes, Change)

  CountingSession(Database db, Settings& settings, QObject* parent = nullptr);
  ~CountingSession() override;

  Election& election() { return *election_; }
  Settings& settings() { return settings_; }

  // --- settings in effect ----------------------------------------------
  const RunState& runState() const { return state_; }
  RunState& mutableRunState() { return state_; }
  // Rereads the settings the rules follow (seats, marks of a new ballot).
  // Never touches the phase.
  void readSettings();
  // The seat count is not to be changed while the ballots of a run depend
  // on it; an unset one (lost with the settings file) may be given in a run.
  bool seatsLocked() const { return phase_ != RunPhase::NotStarted && state_.seats > 0; }

  // --- phase -----------------------------------------------------------
  RunPhase phase() const { return phase_; }
  bool runOpen() const { return phase_ == RunPhase::Open; }
  // The first reading of the election at start-up. When the stored ballots
  // cannot be counted (a damaged ballot table), says why: from then on only
  // what leaves them as they are is offered (exports, settings, closing),
  // never a command that drops or rewrites them, until the program is
  // started again on a sound file.
  QString loadAtStartUp();
  // Why the stored ballots could not be counted; empty when they could.
  const QString& ballotsDamaged() const { return damage_; }
  // A file of many ballots is shown at start-up with the counts stored with
  // them (abc, written in the transaction of every ballot) and counted in
  // full on a worker. Until that count has ended, nothing that changes the
  // ballots or the list may run; afterwards storedBallotsCounted() says
  // what it found.
  bool countingStoredBallots() const { return countJob_ != nullptr; }
  // Files with fewer ballot cells (ballots × columns) are counted at once.
  static void setBackgroundCountThreshold(qint64 cells);
  // Reads the stored phase once at start-up; true when a run left open is
  // resumed. When the settings file does not tell (settingsLost: it could
  // not be read and was set aside; or it holds no zcjs) and ballots are
  // stored, ask decides, its question defaulting to resuming; without ask
  // the run is resumed: ballots are never left behind a start that would
  // drop them. No settings file at all is a first start.
  bool resumeStoredRun(const std::function<bool(const Question&)>& ask = {},
                       bool settingsLost = false);
  // Whether closing should store the phase: not before it was read.
  bool phaseKnown() const { return phaseKnown_; }
  // Stores the phase (at closing).
  void storePhase();
  CommandOffer offer(Command command) const;

  // Refusal of a start, or the ballots a start would discard (asked first).
  struct StartCheck {
    SessionMessage refusal;
    int ballotsToDiscard = 0;
  };
  StartCheck checkStart(bool chartOnFirstPage);
  // Opens a new run (after checkStart and its question). Refusal when it
  // could not be opened; then nothing is lost.
  SessionMessage startRun();
  SessionMessage endRun();
  void clearCounts();
  // Takes back the last ballot this file itself stored (before or after a
  // copy or move), never one merged from another station, leaves a
  // withdrawal record that travels with the file, and says which it took (or
  // why none).
  SessionMessage undoLastBallot();

  // --- ballot ----------------------------------------------------------
  const std::vector<int>& draft() const { return draft_; }
  // A mark was set or stepped since the draft was made (or last stored).
  bool draftTouched() const { return draftTouched_; }
  // A fresh ballot for the candidates as listed now.
  void newDraft();
  void cycleMark(int index);
  void setMark(int index, int mark);
  // Parses the typed batch size; the message when it is no positive number.
  static std::optional<int> parseBatchCount(const QString& answer, QString* error);
  // What confirming count ballots of the draft needs; nullopt when nothing
  // may be confirmed now (no open run, or a store in progress).
  std::optional<BallotConfirmation> prepareConfirmation(int count);
  // Stores the confirmed ballot(s). The error message when the store
  // failed: then nothing is stored and the draft stays; empty text also
  // when progress cancelled. True when stored.
  bool storeBallots(const BallotConfirmation& c, const std::function<bool(int)>& progress,
                    QString* error);
  bool storing() const { return storing_; }
  // The draft was made for fewer candidates than the list now holds: a
  // candidate was added and its button is not up yet (or no button is).
  bool draftOutdated() const { return draft_.size() != snapshot_.candidates.size(); }
  // What to tell the operator about an outdated draft.
  QString draftOutdatedText() const { return draft_.empty() ? kWaitForButtons : kWaitForNewButton; }

  // --- candidates --------------------------------------------------------
  // Adds a candidate (writeIn: a write-in) during a run; the message when
  // refused.
  SessionMessage addCandidate(const QString& typed, bool writeIn, bool* added = nullptr);
  void renumberCandidates();
  // Long work of the candidate editor, run on a worker with progress in the
  // window (at once without one); false when it was cancelled.
  using WorkRunner = std::function<bool(const std::function<void()>& work)>;
  // The candidate editor's writes. Each runs on the election's database,
  // then the views follow the list.
  void editCandidateRows(const std::function<void(Database& db)>& write);
  // Deletes every candidate and the ballot table with its ballots; the
  // counters are zero and known from then on.
  void clearCandidates();
  // Imports checked names into the empty list (on run, on a connection of
  // its own, in one transaction); nullopt when cancelled, and then the list
  // is as it was.
  std::optional<ImportResult> importCandidates(const QStringList& names,
                                               const WorkRunner& run = {});
  // Stores the election facts in the settings file; the views follow them.
  void setElectionFacts(const ElectionFacts& facts);

  // --- merge -------------------------------------------------------------
  // Adds the ballots of another station's file to this election; what to
  // tell the operator afterwards (also when refused). ask answers the
  // questions a merge may need.
  //
  // The reading of both files and the writing run through run (a worker
  // with progress in the window; at once without one), each on connections
  // of their own; the questions are asked between them, here. The writing
  // is one transaction: cancelled, it leaves the file as it was.
  enum class MergeStage { Reading, Writing };
  using MergeRunner = std::function<bool(MergeStage stage, const std::function<void()>& work)>;
  SessionMessage mergeStation(const QString& ownFile, const QString& otherFile,
                              const std::function<bool(const Question&)>& ask,
                              const MergeRunner& run = {});
  // 合并记录: the stations merged, and withdrawing all ballots of one (on
  // run as the merge writes; -1 when cancelled, then nothing was removed).
  std::vector<MergedStation> mergedStations();
  int withdrawStation(const MergedStation& station, const MergeRunner& run = {});
  // 核对: this station's ballots against another file's, ballot by ballot.
  // Throws DbError with the reason when the file cannot be compared.
  CountCheck checkCounts(const QString& otherFile);

  // --- exports and documents ---------------------------------------------
  // Each writes from the stored election; errors of the export itself are
  // thrown as the export functions throw them.
  void exportSummary(const QString& path, bool byYesCount);
  void exportBallotDetails(const QString& path);
  // How big each sheet will be, so the save dialog can propose a type that holds it.
  SheetSize summarySheetSize();
  SheetSize ballotDetailsSheetSize();
  SheetSize detailStatisticsSheetSize(const QStringList& columns);
  // The candidate columns of the ballot table (throws without one).
  QStringList detailCandidateColumns();
  void exportDetailStatistics(const QStringList& columns, const QString& path);
  // The counting report with the run's counters, facts and seats.
  void buildReport(DocxWriter& doc, const QString& titleText, int order, const QDate& date);
  void buildBallotPaper(DocxWriter& doc, const QString& titleText);

  // --- tally -------------------------------------------------------------
  const TallySnapshot& snapshot() const { return snapshot_; }
  // Rereads candidates and counters (after a change made elsewhere: the
  // network's ballots, a file written on another connection).
  void reload(Changes also = {});
  // The same after the counters were set (cleared with the list).
  void countersSet();
  // The number the majority is counted from; nullopt while unknown.
  std::optional<int> electedBase() const;
  // Seats, base and whether the vote is void, as every view decides by.
  ElectionRule electionRule() const;

 Q_SIGNALS:
  void changed(CountingSession::Changes what);
  // The full count of the start-up has ended: corrected is how many
  // candidates' stored counts it found wrong and set right; when the
  // ballots could not be read, ballotsDamaged() says why, as after a
  // damaged start.
  void storedBallotsCounted(int corrected);

 private:
  struct CountJob;
  bool countStoredBallotsInBackground();
  // After ballots were written on another connection: takes its count when
  // the file is as it left it, and shows the new tally.
  void followWrittenBallots(const BallotTally& tally, qint64 lastBallot);
  void storedBallotsCountEnded();
  void rebuildSnapshot();
  void announce(Changes what);
  void setPhase(RunPhase p);

  std::unique_ptr<Election> election_;
  Settings& settings_;
  RunState state_;
  RunPhase phase_ = RunPhase::NotStarted;
  bool phaseKnown_ = false;
  bool writeInAdded_ = false;
  bool storing_ = false;
  bool countersSet_ = false;
  QString damage_;
  std::vector<int> draft_;
  bool draftTouched_ = false;
  TallySnapshot snapshot_;
  std::unique_ptr<CountJob> countJob_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CountingSession::Changes)

}  // namespace qm
