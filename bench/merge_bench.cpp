// Merging another station's ballots: 10,000 ballots of 200 candidates into a
// station holding as many, recount and counters included. The baseline is a
// full recount of the merged table on the same machine.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "db/database.h"
#include "db/schema.h"
#include "merge/merge.h"
#include "tally/election.h"

namespace {

constexpr int kCandidates = 200;
// Keep this a multiple of 100: MakeStation stores kBallots / 100 ballots of each of its 100 kinds,
// and the checks below expect exactly kBallots per file.
constexpr int kBallots = 10000;

// Both stations are built from these names, so their detail tables get matching candidate columns.
// Numbers are padded to three digits, 7 becoming 007.
QStringList Names() {
  QStringList names;
  for (int i = 1; i <= kCandidates; ++i)
    names << QStringLiteral("候选人%1").arg(i, 3, 10, QLatin1Char('0'));
  return names;
}

// A station file with kBallots ballots in 100 kinds of 100 each.
void MakeStation(const QString& path, int seed) {
  qm::CreateEmptyElectionDatabase(path);
  qm::Election e(qm::Database::open(path));
  int id = 1;
  for (const QString& n : Names())
    e.db().exec(QStringLiteral("insert into abc(id,xm) values(?,?)"), {id++, n});
  e.createDetailTable();
  for (int kind = 0; kind < 100; ++kind) {
    std::vector<int> marks(kCandidates);
    // Marks take the values 0 to 2, and the seed shifts each of them: candidate 2 in kind 4 gives
    // 14 + 52 = 66, so mark 0 with seed 0 and mark 1 with seed 1.
    for (int c = 0; c < kCandidates; ++c) marks[size_t(c)] = (c * 7 + kind * 13 + seed) % 3;
    // Kinds 0, 10, ... 90 are invalid: 1,000 of the 10,000 ballots.
    const auto type = kind % 10 == 0 ? qm::BallotType::Invalid : qm::BallotType::Valid;
    e.storeBallots(type, marks, kBallots / 100);
  }
}

struct Fixture {
  QTemporaryDir dir;
  QString pristine, own, other;
  Fixture() {
    pristine = dir.filePath(QStringLiteral("pristine.mdb"));
    own = dir.filePath(QStringLiteral("qm.mdb"));
    other = dir.filePath(QStringLiteral("other.mdb"));
    MakeStation(pristine, 0);
    MakeStation(other, 1);
  }
  // QFile::copy does not overwrite an existing file, so the old copy has to go first. Call this
  // only while no connection to own is open.
  void reset() {
    QFile::remove(own);
    QFile::copy(pristine, own);
  }
};

// Built on the first call, which each benchmark makes before its timed loop, and then kept, so the
// two station files are filled only once per run.
Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_MergeStation(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.reset();
    qm::Election e(qm::Database::open(f.own));
    // The first count of the station's own 10,000 ballots is done while the clock is stopped.
    e.countBallots();
    state.ResumeTiming();

    const qm::DetailColumnsMatch m = qm::MatchDetailColumns(f.own, f.other);
    QStringList columns = m.own;
    // Each file numbers its rows by itself, so equal ids in two files do not mean the same ballot.
    columns.removeAll(QStringLiteral("id"));
    qm::OtherStation other(f.other);
    const qm::MergePlan plan = qm::PlanMerge(e, other, columns);
    // SkipWithError only marks the run as failed; the rest of this iteration still executes.
    if (plan.needsSameStationQuestion() || plan.added != kBallots) state.SkipWithError("asked");
    qm::ApplyMerge(e, plan);
    e.candidates();
    if (e.countBallots().total != 2 * kBallots) state.SkipWithError("wrong total");
  }
}
BENCHMARK(BM_MergeStation)->Unit(benchmark::kMillisecond)->Iterations(5);

// The station's file merged again after it counted 100 more: every ballot
// of it is looked up among the ones merged before.
void BM_MergeStationAgain(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.reset();
    qm::Election e(qm::Database::open(f.own));
    QStringList columns = qm::ReadDetailColumns(f.own);
    columns.removeAll(QStringLiteral("id"));
    // A copy, because it gains 100 ballots below while f.other must stay at kBallots for the next
    // iteration.
    const QString station = f.dir.filePath(QStringLiteral("station.mdb"));
    QFile::remove(station);
    QFile::copy(f.other, station);
    {
      // The inner scope closes this reader before the same file is opened for counting.
      qm::OtherStation other(station);
      qm::ApplyMerge(e, qm::PlanMerge(e, other, columns));
    }
    {
      qm::Election counting(qm::Database::open(station));
      counting.loadDetailColumns();
      counting.storeBallots(qm::BallotType::Abstained, {}, 100);
    }
    state.ResumeTiming();

    qm::OtherStation other(station);
    const qm::MergePlan plan = qm::PlanMerge(e, other, columns);
    // The 10,000 ballots merged before must be recognised and only the 100 new ones added; the
    // total is then 10,000 + 10,000 + 100 = 20,100.
    if (plan.known != kBallots || plan.added != 100) state.SkipWithError("not compared");
    qm::ApplyMerge(e, plan);
    if (e.countBallots().total != 2 * kBallots + 100) state.SkipWithError("wrong total");
  }
}
BENCHMARK(BM_MergeStationAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RecountBaseline(benchmark::State& state) {
  Fixture& f = Shared();
  f.reset();
  qm::Election e(qm::Database::open(f.own));
  // Doubles the table, so the recount covers as many ballots as a merge.
  e.loadDetailColumns();
  QStringList quoted;
  // The list leaves out id, so the copied rows get fresh ids, and 10,000 ballots become 20,000.
  for (const QString& c : e.detailColumns()) quoted << qm::QuoteIdent(c);
  const QString list = quoted.join(QLatin1Char(','));
  e.db().exec(QStringLiteral("insert into detail(") + list + QStringLiteral(") select ") + list +
              QStringLiteral(" from detail"));
  for (auto _ : state) {
    // Drops the tally kept from the previous round, so that each iteration counts anew.
    e.invalidateTally();
    e.recountCandidates();
    benchmark::DoNotOptimize(e.countBallots());
  }
}
BENCHMARK(BM_RecountBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
