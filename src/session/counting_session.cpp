#include "session/counting_session.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QScopedValueRollback>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

#include "candidates/candidate_list.h"
#include "candidates/candidate_name.h"
#include "db/background_task.h"
#include "db/schema.h"
#include "documents/ballot_paper.h"
#include "documents/docx_writer.h"
#include "documents/exports.h"
#include "documents/report.h"
#include "merge/merge.h"
#include "session/worker_jobs.h"
#include "settings/election_facts.h"
#include "settings/setting_ranges.h"
#include "tally/run_checks.h"

namespace qm {

namespace {

const QString kDetail = QStringLiteral("detail");

// About 0.1 s of counting on a slow machine: below it, a worker would cost
// more than it saves.
std::atomic<qint64> g_backgroundCountCells{1'000'000};

// What the worker's count of the stored ballots came to.
struct StoredCount {
  std::optional<BallotTally> tally;
  qint64 lastBallot = 0;
  QString error;  // the ballots could not be read
};

// Lets the session's destructor stop the count at its next checkpoint.
class StopFlag : public TaskControl {
 public:
  bool cancelRequested() const override { return stop.load(); }
  void setProgress(qint64, qint64) override {}
  std::atomic<bool> stop{false};
};

}  // namespace

struct CountingSession::CountJob {
  QFutureWatcher<StoredCount> watcher;
  std::shared_ptr<StopFlag> stop = std::make_shared<StopFlag>();
  std::pair<qint64, qint64> markAtStart;
};

void CountingSession::setBackgroundCountThreshold(qint64 cells) {
  g_backgroundCountCells = cells;
}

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

QString BallotsDamagedText(const QString& why) {
  return QStringLiteral(
             "选票明细表（detail）无法读取，已有的选票无法统计：\n%1\n\n"
             "为保护已有的选票，现在只能导出和关闭程序，不能唱票、清零、编辑或开始新的唱票。"
             "请关闭程序，备份 qm.mdb 后请技术人员检查。")
      .arg(why);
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

CountingSession::CountingSession(Database db, Settings& settings, QObject* parent)
    : QObject(parent), election_(std::make_unique<Election>(std::move(db))), settings_(settings) {
  snapshot_.candidates = election_->candidates();
}

CountingSession::~CountingSession() {
  if (countJob_) {
    countJob_->watcher.disconnect();
    countJob_->stop->stop = true;
    countJob_->watcher.waitForFinished();
  }
}

void CountingSession::readSettings() {
  state_.seats = ReadSeats(settings_);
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

QString ResumeUnknownRunText(int ballots) {
  return QStringLiteral(
             "设置文件 qm.ini 中没有记录上次唱票是否已经结束，明细表中有 %1 张选票。\n\n"
             "是否继续上次的唱票？\n"
             "选“是”继续唱票，已有的选票保持不变；\n"
             "选“否”不继续唱票，已有的选票仍然保留，可以导出。")
      .arg(ballots);
}

bool CountingSession::resumeStoredRun(const std::function<bool(const Question&)>& ask,
                                      bool settingsLost) {
  std::optional<bool> ended;
  if (!settingsLost) {
    ended = settings_.readStored(keys::RunEnded);
    // No settings file at all is a first start: the defaults hold.
    if (!ended && !QFileInfo::exists(settings_.path())) ended = keys::RunEnded.def;
  }
  bool open = ended ? !*ended : false;
  // Damaged ballots are offered nothing that could drop them, whatever the
  // phase: they need not (and cannot) be counted here.
  if (!ended && damage_.isEmpty() && election_->tableExists(kDetail)) {
    // Ballots without a known phase: the safe answer keeps counting them.
    const int ballots = election_->ballotCount();
    if (ballots > 0) {
      open = !ask ||
             ask({Question::Kind::ResumeUnknownRun, ResumeUnknownRunText(ballots), false, true});
    }
  }
  setPhase(open ? RunPhase::Open : RunPhase::NotStarted);
  if (open) announce(PhaseChanged | CommandsChanged);
  return open;
}

void CountingSession::storePhase() {
  settings_.write(keys::RunEnded, phase_ != RunPhase::Open);
}

QString CountingSession::loadAtStartUp() {
  try {
    if (!countStoredBallotsInBackground()) reload();
  } catch (const DbError& e) {
    damage_ = e.message();
    // The list and what can be read without the ballots.
    reload(CommandsChanged);
  }
  return damage_;
}

bool CountingSession::countStoredBallotsInBackground() {
  if (!election_->tableExists(kDetail)) return false;
  const qint64 columns = election_->db().columns(kDetail).size();
  const qint64 ballots = election_->lastBallotNo().toLongLong();
  if (ballots * columns < g_backgroundCountCells.load()) return false;
  // What the first window shows: the list with its stored counts, and the
  // counters by type alone. A table that is no ballot table throws here.
  election_->quickCounters();
  countJob_ = std::make_unique<CountJob>();
  countJob_->markAtStart = election_->changeMark();
  connect(&countJob_->watcher, &QFutureWatcherBase::finished, this,
          [this] { storedBallotsCountEnded(); });
  const QString path = QFileInfo(election_->db().path()).absoluteFilePath();
  countJob_->watcher.setFuture(QtConcurrent::run([path, stop = countJob_->stop] {
    StoredCount out;
    CurrentTask task(stop.get());
    try {
      // A connection of its own that only reads, in one read transaction.
      Database db = Database::open(path, Database::Mode::ReadOnly);
      db.exec(QStringLiteral("BEGIN"));
      out.tally = CountDetail(db);
      out.lastBallot = db.scalarInt(QStringLiteral("select coalesce(max(id),0) from detail"));
      db.exec(QStringLiteral("COMMIT"));
    } catch (const TaskCancelled&) {
      out.tally.reset();
    } catch (const DbError& e) {
      out.tally.reset();
      out.error = e.message();
    }
    return out;
  }));
  rebuildSnapshot();
  announce(TallyChanged | CommandsChanged);
  return true;
}

void CountingSession::storedBallotsCountEnded() {
  const StoredCount out = countJob_->watcher.result();
  const std::pair<qint64, qint64> markAtStart = countJob_->markAtStart;
  // The watcher is still emitting: it goes once its signal has returned.
  QMetaObject::invokeMethod(
      this, [job = std::shared_ptr<CountJob>(std::move(countJob_))] {}, Qt::QueuedConnection);
  int corrected = 0;
  if (!out.error.isEmpty()) {
    // As when the start-up itself could not count them: the ballots are
    // kept as they are and nothing is offered that could drop them.
    damage_ = out.error;
    election_->setCounters({});
    snapshot_.counters = {};
    snapshot_.lastBallotNo.clear();
  } else {
    try {
      if (out.tally && election_->changeMark() == markAtStart &&
          election_->lastBallotNo().toLongLong() == out.lastBallot) {
        corrected = election_->adoptTally(*out.tally);
      } else {
        // Something else wrote to the file meanwhile: counted here again.
        election_->recountCandidates();
      }
    } catch (const DbError& e) {
      damage_ = e.message();
    }
  }
  rebuildSnapshot();
  announce(TallyChanged | CommandsChanged);
  Q_EMIT storedBallotsCounted(corrected);
}

CommandOffer CountingSession::offer(Command command) const {
  CommandOffer o = OfferedIn(phase_, command);
  // Ballots that cannot be counted are kept as they are: nothing that would
  // drop, add to or rewrite them, nor end the run (a start could then drop
  // them).
  if (!damage_.isEmpty() && command != Command::Settings && command != Command::ExportMenu)
    return {};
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
  // A number missing or shared would let a typed number name nobody, or two
  // candidates: the editor's 整理编号 gives every candidate its own.
  if (election_->lowestCandidateNumber() == 0 || !election_->candidateNumbersUnique()) {
    c.refusal.text = QStringLiteral("候选人编号有误，请在编辑界面进行排序！");
    return c;
  }
  if (!chartOnFirstPage) {
    c.refusal.text = QStringLiteral("请先切回柱状图第一页！");
    return c;
  }
  // A list the ballot table cannot hold, and names that cannot be its
  // columns, are named before anything is changed.
  if (const int max = MaxCandidates(election_->db()); election_->candidateCount() > max) {
    c.refusal.text = MaxCandidatesText(max) +
                     QStringLiteral("，现有 %1 名，无法生成明细表。请在编辑界面删减名单。")
                         .arg(election_->candidateCount());
    return c;
  }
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
  const bool endedBefore = settings_.read(keys::RunEnded);
  try {
    settings_.write(keys::RunEnded, false);
  } catch (const SettingsWriteError& e) {
    return {
        QStringLiteral("无法写入设置文件，唱票没有开始，现有选票保持不变。\n%1").arg(e.message()),
        true};
  }
  // Any failure from here on opened no run: the file says so again.
  const auto notStarted = [&](const SessionMessage& m) {
    try {
      settings_.write(keys::RunEnded, endedBefore);
    } catch (const SettingsWriteError&) {
    }
    return m;
  };
  try {
    QString error;
    if (!election_->createDetailTable(&error))
      return notStarted({error.isEmpty() ? kCreateDetailFailed : error, false});
  } catch (const DbError& e) {
    return notStarted(
        {QStringLiteral("唱票没有开始：%1").arg(ExplainEngineError(e.message())), true});
  }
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
  draftTouched_ = false;
  announce(DraftChanged);
}

void CountingSession::cycleMark(int index) {
  if (index < 0 || index >= int(draft_.size())) return;
  draft_[size_t(index)] = NextMark(draft_[size_t(index)]);
  draftTouched_ = true;
  announce(DraftChanged);
}

void CountingSession::setMark(int index, int mark) {
  if (index < 0 || index >= int(draft_.size())) return;
  draft_[size_t(index)] = mark;
  draftTouched_ = true;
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
  if (!runOpen() || storing_ || count <= 0 || !damage_.isEmpty() || countJob_) return std::nullopt;
  BallotConfirmation c;
  c.count = count;
  // A candidate added since the buttons were built has no button yet: the
  // operator has not seen that mark, so nothing is stored until the new row
  // is up (it comes within a second) and the ballot is entered again.
  if (draftOutdated()) {
    c.refusal = {draftOutdatedText(), false};
    return c;
  }
  // Without a seat count no ballot can be told valid or invalid.
  if (state_.seats < 1) {
    c.refusal = {kSeatsUnsetForBallot, false};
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
  if (!runOpen() || storing_ || !damage_.isEmpty() || countJob_) return false;
  if (c.refusal || draftOutdated()) {
    if (error) *error = c.refusal ? c.refusal.text : draftOutdatedText();
    return false;
  }
  bool stored = false;
  {
    QScopedValueRollback<bool> storing(storing_, true);  // no exception leaves it set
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
  draftTouched_ = false;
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

void CountingSession::editCandidateRows(const std::function<void(Database& db)>& write) {
  write(election_->db());
  reload();
}

void CountingSession::clearCandidates() {
  try {
    ClearCandidates(*election_);
  } catch (...) {
    // Whatever the transaction left, the views show what is stored.
    reload();
    throw;
  }
  countersSet();
}

std::optional<ImportResult> CountingSession::importCandidates(const QStringList& names,
                                                              const WorkRunner& runner) {
  const QString path = election_->db().path();
  ImportResult result;
  bool done = true;
  try {
    auto work = [&] { result = ImportCandidateNamesInto(path, names); };
    if (runner) {
      done = runner(work);
    } else {
      work();
    }
  } catch (...) {
    reload();
    throw;
  }
  reload();
  if (!done) return std::nullopt;
  return result;
}

void CountingSession::setElectionFacts(const ElectionFacts& facts) {
  WriteElectionFacts(settings_, facts);
  reload();
}

SessionMessage CountingSession::mergeStation(const QString& own, const QString& file,
                                             const std::function<bool(const Question&)>& ask,
                                             const MergeRunner& runner) {
  const MergeRunner run = runner ? runner : [](MergeStage, const std::function<void()>& work) {
    work();
    return true;
  };
  const QString problem = CheckDatabaseSignature(file);
  if (!problem.isEmpty()) return {problem, true};

  // A file that cannot be read at all reaches the caller as DbError. The
  // own file, or a backup of it, merges like any other: it has nothing new.
  const DetailColumnsMatch match = MatchDetailColumns(own, file);
  const QString incompatible = IncompatibleText(match.own, ReadDetailColumns(file));
  if (!incompatible.isEmpty()) return {incompatible, false};
  QStringList columns = match.own;
  columns.removeAll(QStringLiteral("id"));

  // Each part opens its own connections where it runs and closes them
  // there; only plain data crosses between them.
  MergePlan plan, same;
  bool failed = false;
  const auto planned = run(MergeStage::Reading, [&] {
    OtherStation other(file);
    try {
      Election here(Database::open(own));
      plan = PlanMerge(here, other, columns);
      // The safe answer is 否: every ballot is imported, nothing lost.
      if (plan.needsSameStationQuestion()) same = PlanMerge(here, other, columns, true);
    } catch (const TaskCancelled&) {
      throw;
    } catch (const std::exception&) {
      failed = true;
    }
  });
  if (!planned) return {kMergeCancelled, false};
  if (failed) return {kMergeFailed, false};  // nothing of it was stored
  if (plan.needsSameStationQuestion() &&
      ask({Question::Kind::MergeSameStation, plan.sameStationQuestion(same.added), false, false})) {
    plan = std::move(same);
  }
  if (plan.needsRemovalQuestion() &&
      !ask({Question::Kind::MergeUpdate, plan.removalQuestion(), false, false})) {
    return {};  // declined: nothing changes
  }
  UnionResult result;
  if (!plan.nothingNew()) {
    BallotTally tally;
    qint64 lastBallot = 0;
    const auto written = run(MergeStage::Writing, [&] {
      try {
        Election here(Database::open(own));
        // Readers on other connections (the window's) go on reading until
        // the commit: the transaction's pages stay in memory until then.
        here.db().exec(QStringLiteral("PRAGMA cache_spill=OFF"));
        result = ApplyMerge(here, plan);
        tally = here.lastRecount();
        lastBallot = here.lastBallotNo().toLongLong();
      } catch (const TaskCancelled&) {
        throw;
      } catch (const std::exception&) {
        failed = true;
      }
    });
    if (!written) return {kMergeCancelled, false};
    if (failed) {
      election_->invalidateTally();
      return {kMergeFailed, false};  // nothing of it was stored
    }
    followWrittenBallots(tally, lastBallot);
  }
  // The ballots are stored; the views follow them.
  rebuildSnapshot();
  snapshot_.lastChange = {};
  announce(TallyChanged);
  return {plan.resultText(result), false};
}

void CountingSession::followWrittenBallots(const BallotTally& tally, qint64 lastBallot) {
  election_->invalidateTally();
  if (!election_->tableExists(kDetail)) return;
  election_->loadDetailColumns();
  // The window's commands that write were refused meanwhile; anything
  // else that wrote shows in the numbers, and then the ballots are counted
  // here again.
  if (tally.columns == election_->db().columns(kDetail).mid(2) &&
      election_->lastBallotNo().toLongLong() == lastBallot) {
    election_->adoptTally(tally);
  }
}

std::vector<MergedStation> CountingSession::mergedStations() {
  return MergedStations(*election_);
}

int CountingSession::withdrawStation(const MergedStation& station, const MergeRunner& runner) {
  int removed = 0;
  if (runner) {
    const QString path = QFileInfo(election_->db().path()).absoluteFilePath();
    BallotTally tally;
    qint64 lastBallot = 0;
    if (!runner(MergeStage::Writing, [&] {
          Election here(Database::open(path));
          here.db().exec(QStringLiteral("PRAGMA cache_spill=OFF"));
          removed = WithdrawStation(here, station);
          tally = here.lastRecount();
          lastBallot = here.lastBallotNo().toLongLong();
        })) {
      return -1;
    }
    followWrittenBallots(tally, lastBallot);
  } else {
    removed = WithdrawStation(*election_, station);
  }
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
  if (s.ballotTable && damage_.isEmpty()) {
    // While the stored ballots are counted elsewhere: their counters by type.
    s.counters = countJob_ ? election_->counters() : election_->countBallots();
    s.lastBallotNo = election_->lastBallotNo();
  } else if (!s.ballotTable) {
    // Without a ballot table the counters keep what they last were.
    s.counters = election_->counters();
    s.lastBallotNo.clear();
  }
  s.countersKnown = (s.ballotTable && damage_.isEmpty()) || countersSet_;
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
