// Importing and renumbering a long candidate list, each against the
// straightforward way measured in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "candidates/candidate_list.h"
#include "db/schema.h"
#include "tally/election.h"

using namespace qm;

namespace {

// Members are destroyed in reverse order, so db goes before dir removes the folder that holds its
// file.
struct Fixture {
  QTemporaryDir dir;
  Database db;
  Fixture() {
    const QString path = dir.path() + QStringLiteral("/qm.mdb");
    CreateEmptyElectionDatabase(path);
    db = Database::open(path);
  }
};

QByteArray ListText(int n) {
  QByteArray b;
  // Each line, the last included, ends in CRLF and the numbers run from 1: n = 2 gives two lines
  // ending in 1 and 2, n = 0 an empty array.
  for (int i = 1; i <= n; ++i) b += "\xB4\xFA\xB1\xED" + QByteArray::number(i) + "\r\n";
  return b;
}

void BM_ImportPerStatement(benchmark::State& state) {
  Fixture f;
  const QByteArray text = ListText(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Ids restart at 1 in each iteration, so rows left by the one before would repeat them; the
    // clearing itself is not timed.
    f.db.exec(QStringLiteral("delete from abc"));
    state.ResumeTiming();
    // One Qt statement per line in one transaction.
    Transaction tx(f.db);
    int i = 0;
    for (const QString& line : QString::fromLocal8Bit(text).split(QStringLiteral("\r\n"))) {
      f.db.exec(QStringLiteral("insert into abc(id,xm) values(?,?)"), {++i, line});
    }
    // The commit falls inside the timing, so the cost of writing the rows out counts too.
    tx.commit();
  }
}
BENCHMARK(BM_ImportPerStatement)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
  Fixture f;
  const QByteArray text = ListText(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    f.db.exec(QStringLiteral("delete from abc"));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ImportCandidateLines(f.db, text));
  }
}
BENCHMARK(BM_Import)->Arg(10000)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_RenumberPerName(benchmark::State& state) {
  Fixture f;
  ImportCandidateLines(f.db, ListText(int(state.range(0))));
  QStringList names;
  for (int i = 1; i <= state.range(0); ++i) names << QStringLiteral("代表%1").arg(i);
  for (auto _ : state) {
    // One update per name, each a scan of the table.
    Transaction tx(f.db);
    for (int k = 0; k < names.size(); ++k) {
      // k counts from 0 and ids from 1, so the first name gets id 1.
      f.db.exec(QStringLiteral("update abc set id=? where xm=?"), {k + 1, names[k]});
    }
    tx.commit();
  }
}
// The work grows with the square of the list: 2,000 names visit 4 million rows, 10,000 names 100
// million, hence a single iteration.
BENCHMARK(BM_RenumberPerName)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Renumber(benchmark::State& state) {
  Fixture f;
  ImportCandidateLines(f.db, ListText(int(state.range(0))));
  QStringList names;
  for (int i = 1; i <= state.range(0); ++i) names << QStringLiteral("代表%1").arg(i);
  for (auto _ : state) RenumberCandidates(f.db, names);
}
BENCHMARK(BM_Renumber)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
