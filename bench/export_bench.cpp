// Exporting the ballot details of 10,000 ballots of 200 candidates to .xls
// (budget: under 2 s). The baseline is reading the same rows and values
// from the database through the engine's own interface, which any export
// has to do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "db/database.h"
#include "db/schema.h"
#include "db/statement.h"
#include "documents/exports.h"
#include "tally/election.h"

namespace {

constexpr int kCandidates = 200;
constexpr int kBallots = 10000;

// kBallots ballots in 100 kinds, every tenth kind abstained (no marks).
struct Fixture {
  QTemporaryDir dir;
  QString db = dir.filePath(QStringLiteral("qm.mdb"));
  QString xls = dir.filePath(QStringLiteral("计票明细.xls"));
  Fixture() {
    qm::CreateEmptyElectionDatabase(db);
    qm::Election e(qm::Database::open(db));
    for (int i = 1; i <= kCandidates; ++i) {
      e.db().exec(QStringLiteral("insert into abc(id,xm) values(?,?)"),
                  {i, QStringLiteral("候选人%1").arg(i, 3, 10, QLatin1Char('0'))});
    }
    e.CreateDetailTable();
    for (int kind = 0; kind < 100; ++kind) {
      std::vector<int> marks(kCandidates);
      for (int c = 0; c < kCandidates; ++c) marks[size_t(c)] = (c * 7 + kind * 13) % 3;
      const auto type = kind % 10 == 0 ? qm::BallotType::Abstained : qm::BallotType::Valid;
      e.StoreBallots(type, marks, kBallots / 100);
    }
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_ExportBallotDetails(benchmark::State& state) {
  Fixture& f = Shared();
  qm::Database db = qm::Database::open(f.db);
  for (auto _ : state) qm::ExportBallotDetails(db, f.xls);
  state.counters["file_MB"] = double(QFileInfo(f.xls).size()) / 1e6;
}
BENCHMARK(BM_ExportBallotDetails)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadDetailsBaseline(benchmark::State& state) {
  Fixture& f = Shared();
  qm::Database db = qm::Database::open(f.db);
  for (auto _ : state) {
    qm::Statement st(db, QStringLiteral("select * from detail order by id"));
    qint64 bytes = 0;
    while (st.step()) {
      for (int i = 0; i < kCandidates + 2; ++i) {
        if (sqlite3_column_type(st.get(), i) != SQLITE_NULL)
          bytes += sqlite3_column_bytes(st.get(), i);
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReadDetailsBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
