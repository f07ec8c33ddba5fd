#include "session/counting_session.h"

#include "candidates/candidate_list.h"
#include "db/schema.h"
#include "documents/ballot_paper.h"
#include "documents/docx_writer.h"
#include "documents/exports.h"
#include "documents/report.h"
#include "merge/merge.h"
#include "settings/election_facts.h"
#include "settings/setting_ranges.h"
#include "tally/run_checks.h"

namespace qm {

namespace {

const QString kDetail = QStringLiteral("detail");

// Sets a flag for the life of a scope: no exception leaves it set.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

QString UndoneText(qint64 number, const QString& type) {
  return QStringLiteral("已撤销 %1 号选票（%2）。").arg(number).arg(type);
}

CommandOffer OfferedIn(RunPhase phase, Command command) {
  constexpr CommandOffer hidden{false, false}, shown{true, true}, greyed{true, false};
  struct Row {
    Command command;
    CommandOffer notStarted, open, ended;
  };
  static constexpr Row kTable[] = {
      //  command                  not started  open     ended
      {Command::StartRun, shown, hidden, hidden},
      {Command::CandidatesMenu, shown, shown, hidden},
      {Command::AddCandidate, greyed, shown, hidden},
      {Command::AddWriteIn, greyed, shown, hidden},
      {Command::EditCandidates, shown, hidden, hidden},
      {Command::Settings, shown, shown, shown},
      {Command::ClearCounts, shown, hidden, hidden},
      {Command::UndoLastBallot, hidden, shown, hidden},
      {Command::EndRun, hidden, shown, hidden},
      {Command::ExportMenu, shown, shown, shown},
      {Command::ConfirmBallot, hidden, shown, hidden},
  };
  for (const Row& r : kTable) {
    if (r.command != command) continue;
    switch (phase) {
      case RunPhase::NotStarted:
        return r.notStarted;
      case RunPhase::Open:
        return r.open;
      case RunPhase::Ended:
        return r.ended;
    }
  }
  return hidden;
}

QString BeyondIssuedText(int issued, int collectedAfter, int count) {
  const QString head = QStringLiteral("发出选票%1张，确认后收回选票将达到%2张，多于发出选票。\n")
                           .arg(issued)
                           .arg(collectedAfter);
  if (count == 1)
    return head + QStringLiteral(
                      "请核对这张选票是否已经录入过，或发出选票数是否填错。仍要确认这张选票吗？");
  return head + QStringLiteral("请核对是否输错了批量数量。仍要确认这%1张选票吗？").arg(count);
}

std::optional<BallotChange> LastBallotChange(const TallySnapshot& s) {
  const LastChange& last = s.lastChange;
  if (last.kind == LastChange::Kind::None || last.count <= 0 || !last.type) return std::nullopt;
  QStringList names;
  names.reserve(qsizetype(s.candidates.size()));
  for (const Candidate& c : s.candidates) names << c.name;
  BallotChange change =
      StoredBallots(*last.type, last.marks, names, last.firstBallotNo, last.count);
  if (last.kind == LastChange::Kind::Undone) change.action = BallotChange::Action::Undone;
  return change;
}

CountingSession::CountingSession(Database db, Settings& settings, QObject* parent)
    : QObject(parent), election_(std::make_unique<Election>(std::move(db))), settings_(settings) {
  snapshot_.candidates = election_->candidates();
}

CountingSession::~CountingSession() = default;

void CountingSession::readSettings() {
  state_.seats = ReadInRange(settings_, keys::Seats, ranges::Seats);
  state_.selectAllByDefault = settings_.read(keys::SelectAllByDefault);
  state_.showBallotNumber = settings_.read(keys::ShowBallotNumber);
  state_.autoSize = settings_.read(keys::AutoSize);
  state_.barColorMode = settings_.read(keys::BarColorMode);
}

void CountingSession::announce(Changes what) {
  Q_EMIT changed(what);
}

void CountingSession::setPhase(RunPhase p) {
  phase_ = p;
  phaseKnown_ = true;
  if (p != RunPhase::Open) writeInAdded_ = false;
}

bool CountingSession::resumeStoredRun() {
  const bool open = !settings_.read(keys::RunEnded);
  setPhase(open ? RunPhase::Open : RunPhase::NotStarted);
  if (open) announce(PhaseChanged | CommandsChanged);
  return open;
}

void CountingSession::storePhase() {
  settings_.write(keys::RunEnded, phase_ != RunPhase::Open);
}

CommandOffer CountingSession::offer(Command command) const {
  CommandOffer o = OfferedIn(phase_, command);
  // Once a write-in stands in the list, no further regular candidate is
  // added in this run.
  if (command == Command::AddCandidate && writeInAdded_) o = {};
  return o;
}

CountingSession::StartCheck CountingSession::checkStart(bool chartOnFirstPage) {
  StartCheck c;
  if (state_.seats == 0) {
    c.refusal.text = QStringLiteral("请先设置有效票标准！");
    return c;
  }
  if (election_->lowestCandidateNumber() == 0) {
    c.refusal.text = QStringLiteral("候选人编号有误，请在编辑界面进行排序！");
    return c;
  }
  if (!chartOnFirstPage) {
    c.refusal.text = QStringLiteral("请先切回柱状图第一页！");
    return c;
  }
  // Names that cannot be columns of the ballot table are named before
  // anything is changed.
  const QStringList problems = CandidateNameProblems(election_->candidates());
  if (!problems.isEmpty()) {
    c.refusal.text = kCreateDetailFailed + QLatin1Char('\n') + problems.join(QLatin1Char('\n'));
    return c;
  }
  if (election_->tableExists(kDetail)) c.ballotsToDiscard = election_->ballotCount();
  return c;
}

SessionMessage CountingSession::startRun() {
  // The run flag is written before the ballot table is dropped: a settings
  // file that cannot be written stops the start with nothing lost.
  try {
    settings_.write(keys::RunEnded, false);
  } catch (const SettingsWriteError& e) {
    return {
        QStringLiteral("无法写入设置文件，唱票没有开始，现有选票保持不变。\n%1").arg(e.message()),
        true};
  }
  QString error;
  if (!election_->createDetailTable(&error)) {
    // No run was opened: the file says so again.
    try {
      settings_.write(keys::RunEnded, true);
    } catch (const SettingsWriteError&) {
    }
    return {error.isEmpty() ? kCreateDetailFailed : error, false};
  }
  election_->zeroCandidateCounts();
  setPhase(RunPhase::Open);
  rebuildSnapshot();
  snapshot_.lastChange = {};
  announce(PhaseChanged | CommandsChanged | TallyChanged);
  return {};
}

SessionMessage CountingSession::endRun() {
  // Stored at once, so that nothing that rereads the settings file (the
  // next start) can open the ended run again.
  try {
    settings_.write(keys::RunEnded, true);
  } catch (const SettingsWriteError& e) {
    return {QStringLiteral("无法写入设置文件，唱票没有结束，可以继续唱票。\n%1").arg(e.message()),
            true};
  }
  setPhase(RunPhase::Ended);
  announce(PhaseChanged | CommandsChanged);
  return {};
}

void CountingSession::clearCounts() {
  election_->clearCounts();
  countersSet_ = true;
  rebuildSnapshot();
  snapshot_.lastChange = {};
  announce(TallyChanged);
}

SessionMessage CountingSession::undoLastBallot() {
  const std::optional<Election::RemovedBallot> last = election_->lastUndoableBallot();
  if (!last) {
    return {snapshot_.counters.total > 0 ? kNothingOwnToUndo : kNothingToUndo, false};
  }
  const std::optional<Election::RemovedBallot> removed = election_->undoLastOwnBallot();
  if (!removed) return {kNothingToUndo, false};
  LastChange undone;
  undone.kind = LastChange::Kind::Undone;
  undone.firstBallotNo = removed->number;
  undone.count = 1;
  for (BallotType t : {BallotType::Valid, BallotType::Invalid, BallotType::Abstained}) {
    if (BallotTypeText(t) == removed->type) undone.type = t;
  }
  rebuildSnapshot();
  snapshot_.lastChange = undone;
  announce(TallyChanged);
  return {UndoneText(removed->number, removed->type), false};
}

void CountingSession::newDraft() {
  draft_.assign(snapshot_.candidates.size(), state_.selectAllByDefault ? MarkYes : MarkBlank);
  announce(DraftChanged);
}

void CountingSession::cycleMark(int index) {
  if (index < 0 || index >= int(draft_.size())) return;
  draft_[size_t(index)] = NextMark(draft_[size_t(index)]);
  announce(DraftChanged);
}

void CountingSession::setMark(int index, int mark) {
  if (index < 0 || index >= int(draft_.size())) return;
  draft_[size_t(index)] = mark;
  announce(DraftChanged);
}

std::optional<int> CountingSession::parseBatchCount(const QString& answer, QString* error) {
  const std::optional<int> parsed = ParseBatchCount(answer);
  if (!parsed) {
    if (error) *error = QStringLiteral("“%1”不是有效的整数。").arg(answer.trimmed());
    return std::nullopt;
  }
  if (*parsed <= 0) {
    if (error) *error = kBatchNotPositive;
    return std::nullopt;
  }
  return parsed;
}

std::optional<BallotConfirmation> CountingSession::prepareConfirmation(int count) {
  // Confirming depends on the run being open, never on what is shown.
  if (!runOpen() || storing_ || count <= 0) return std::nullopt;
  BallotConfirmation c;
  c.count = count;
  // A candidate added since the buttons were built has no button yet: the
  // operator has not seen that mark, so nothing is stored until the new row
  // is up (it comes within a second) and the ballot is entered again.
  if (draftOutdated()) {
    c.refusal = {draftOutdatedText(), false};
    return c;
  }
  c.marks = draft_;
  c.type = ClassifyBallot(CountYes(c.marks), state_.seats);
  const ElectionFacts facts = ReadElectionFacts(settings_);
  using Kind = Question::Kind;
  // Once the ballots issued are known, the question about going beyond
  // them stands for a mistyped batch; until then the plain limit.
  if (!facts.ballotsIssued && BatchNeedsQuestion(count, std::nullopt))
    c.questions.push_back({Kind::LargeBatch, BatchQuestionText(count), false, false});
  const int after = snapshot_.counters.total + count;
  if (MoreCollectedThanIssued(facts, after)) {
    c.questions.push_back(
        {Kind::BeyondIssued, BeyondIssuedText(*facts.ballotsIssued, after, count), false, false});
  }
  if (c.type == BallotType::Abstained) {
    c.questions.push_back({Kind::Abstained, kAskAbstained, false, true});
    c.marks.clear();  // an abstained ballot stores its type alone
  } else if (c.type == BallotType::Invalid) {
    c.questions.push_back({Kind::Invalid, kAskInvalid, false, true});
  }
  return c;
}

bool CountingSession::storeBallots(const BallotConfirmation& c,
                                   const std::function<bool(int)>& progress, QString* error) {
  if (!runOpen() || storing_) return false;
  if (c.refusal || draftOutdated()) {
    if (error) *error = c.refusal ? c.refusal.text : draftOutdatedText();
    return false;
  }
  bool stored = false;
  {
    FlagScope storing(storing_);
    try {
      stored = election_->storeBallots(c.type, c.marks, c.count, progress);
    } catch (const DbError& e) {
      // One transaction: nothing of it is stored, so the operator confirms
      // the same marks again once the fault is gone.
      if (error) {
        *error = QStringLiteral("这张选票没有保存：%1\n\n标记保持不变。请排除故障后再次确认。")
                     .arg(ExplainEngineError(e.message()));
      }
      return false;
    }
  }
  if (!stored) return false;
  // The ballot is stored (its commit has returned): now the views follow.
  rebuildSnapshot();
  LastChange& last = snapshot_.lastChange;
  last.kind = LastChange::Kind::Stored;
  last.count = c.count;
  last.firstBallotNo = snapshot_.lastBallotNo.toLongLong() - c.count + 1;
  last.type = c.type;
  last.marks = c.marks;
  draft_.assign(snapshot_.candidates.size(), state_.selectAllByDefault ? MarkYes : MarkBlank);
  announce(TallyChanged | DraftChanged);
  return true;
}

SessionMessage CountingSession::addCandidate(const QString& typed, bool writeIn, bool* added) {
  const AddCandidateResult r = AddCandidate(*election_, typed, writeIn);
  if (added) *added = r.status == AddCandidateResult::Status::Added;
  if (r.status != AddCandidateResult::Status::Added) return {r.message, false};
  if (writeIn) writeInAdded_ = true;
  rebuildSnapshot();
  announce(TallyChanged | CommandsChanged);
  return {};
}

void CountingSession::renumberCandidates() {
  QStringList names;
  names.reserve(qsizetype(snapshot_.candidates.size()));
  for (const Candidate& c : election_->candidates()) names << c.name;
  RenumberCandidates(election_->db(), names);
  reload();
}

SessionMessage CountingSession::mergeStation(const QString& own, const QString& file,
                                             const std::function<bool(const Question&)>& ask) {
  const QString problem = CheckDatabaseSignature(file);
  if (!problem.isEmpty()) return {problem, true};

  // A file that cannot be read at all reaches the caller as DbError. The
  // own file, or a backup of it, merges like any other: it has nothing new.
  const DetailColumnsMatch match = MatchDetailColumns(own, file);
  const QString incompatible = IncompatibleText(match.own, ReadDetailColumns(file));
  if (!incompatible.isEmpty()) return {incompatible, false};
  QStringList columns = match.own;
  columns.removeAll(QStringLiteral("id"));

  OtherStation other(file);
  MergePlan plan;
  UnionResult result;
  try {
    plan = PlanMerge(*election_, other, columns);
    if (plan.needsSameStationQuestion()) {
      // The safe answer is 否: every ballot is imported, nothing lost.
      const MergePlan same = PlanMerge(*election_, other, columns, true);
      if (ask({Question::Kind::MergeSameStation, plan.sameStationQuestion(same.added), false,
               false})) {
        plan = same;
      }
    }
    if (plan.needsRemovalQuestion() &&
        !ask({Question::Kind::MergeUpdate, plan.removalQuestion(), false, false})) {
      return {};  // declined: nothing changes
    }
    if (!plan.nothingNew()) result = ApplyMerge(*election_, plan);
  } catch (const std::exception&) {
    return {kMergeFailed, false};  // nothing of it was stored
  }
  // The ballots are stored; the views follow them.
  rebuildSnapshot();
  snapshot_.lastChange = {};
  announce(TallyChanged);
  return {plan.resultText(result), false};
}

std::vector<MergedStation> CountingSession::mergedStations() {
  return MergedStations(*election_);
}

int CountingSession::withdrawStation(const QString& station) {
  const int removed = WithdrawStation(*election_, station);
  rebuildSnapshot();
  snapshot_.lastChange = {};
  announce(TallyChanged);
  return removed;
}

CountCheck CountingSession::checkCounts(const QString& otherFile) {
  return CheckCounts(*election_, otherFile);
}

void CountingSession::exportSummary(const QString& path, bool byYesCount) {
  std::optional<SummaryElected> elected;
  if (settings_.read(keys::ShowElected)) elected = electionRule();
  ExportSummary(election_->db(), path, byYesCount ? SummaryOrder::ByYesCount : SummaryOrder::ById,
                {}, elected);
}

void CountingSession::exportBallotDetails(const QString& path) {
  ExportBallotDetails(election_->db(), path);
}

SheetSize CountingSession::summarySheetSize() {
  return SummarySheetSize(election_->db(), settings_.read(keys::ShowElected));
}

SheetSize CountingSession::ballotDetailsSheetSize() {
  return BallotDetailsSheetSize(election_->db());
}

SheetSize CountingSession::detailStatisticsSheetSize(const QStringList& columns) {
  return DetailStatisticsSheetSize(election_->db(), columns);
}

QStringList CountingSession::detailCandidateColumns() {
  return DetailCandidateColumns(election_->db());
}

void CountingSession::exportDetailStatistics(const QStringList& columns, const QString& path) {
  ExportDetailStatistics(election_->db(), columns, path);
}

void CountingSession::buildReport(DocxWriter& doc, const QString& titleText, int order,
                                  const QDate& date) {
  ReportInput in;
  in.counters = election_->counters();
  in.titleText = titleText;
  in.order = order;
  in.date = date;
  in.facts = ReadElectionFacts(settings_);
  in.showElected = settings_.read(keys::ShowElected);
  in.seats = state_.seats;
  BuildCountingReport(doc, election_->db(), in);
}

void CountingSession::buildBallotPaper(DocxWriter& doc, const QString& titleText) {
  BuildBallotPaper(doc, election_->db(), titleText, state_.seats);
}

void CountingSession::countersSet() {
  countersSet_ = true;
  reload();
}

void CountingSession::reload(Changes also) {
  rebuildSnapshot();
  announce(also | TallyChanged);
}

std::optional<int> CountingSession::electedBase() const {
  return MajorityBaseValue(ReadElectionFacts(settings_), snapshot_.counters.total);
}

ElectionRule CountingSession::electionRule() const {
  return RuleOf(state_.seats, ReadElectionFacts(settings_), snapshot_.counters.total);
}

void CountingSession::rebuildSnapshot() {
  TallySnapshot& s = snapshot_;
  s.candidates = election_->candidates();
  s.ballotTable = election_->tableExists(kDetail);
  if (s.ballotTable) {
    s.counters = election_->countBallots();
    s.lastBallotNo = election_->lastBallotNo();
  } else {
    // Without a ballot table the counters keep what they last were.
    s.counters = election_->counters();
    s.lastBallotNo.clear();
  }
  s.countersKnown = s.ballotTable || countersSet_;
  s.showElected = settings_.read(keys::ShowElected);
  s.outcome = {};
  if (s.showElected) {
    std::vector<int> yes;
    yes.reserve(s.candidates.size());
    for (const Candidate& c : s.candidates) yes.push_back(c.yes);
    s.outcome = DecideOutcome(yes, electionRule());
  }
  s.overIssued = MoreCollectedThanIssued(ReadElectionFacts(settings_), s.counters.total);
}

}  // namespace qm
