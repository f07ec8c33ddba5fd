// Exporting the ballot details of 10,000 ballots: .xls at 200 candidates
// (budget: under 2 s), .xlsx at the same 200 and at 300 candidates, a
// sheet .xls cannot hold. The baseline is reading the same rows and values
// from the database through the engine's own interface, which any export
// has to do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "db/database.h"
#include "db/schema.h"
#include "db/statement.h"
#include "documents/exports.h"
#include "tally/election.h"

namespace {

constexpr int kBallots = 10000;

// kBallots ballots in 100 kinds, every tenth kind abstained (no marks).
struct Fixture {
  QTemporaryDir dir;
  QString db = dir.filePath(QStringLiteral("qm.mdb"));
  explicit Fixture(int candidates) {
    qm::CreateEmptyElectionDatabase(db);
    qm::Election e(qm::Database::open(db));
    for (int i = 1; i <= candidates; ++i) {
      e.db().exec(QStringLiteral("insert into abc(id,xm) values(?,?)"),
                  {i, QStringLiteral("候选人%1").arg(i, 3, 10, QLatin1Char('0'))});
    }
    e.createDetailTable();
    for (int kind = 0; kind < 100; ++kind) {
      std::vector<int> marks(static_cast<size_t>(candidates));
      for (int c = 0; c < candidates; ++c) marks[size_t(c)] = (c * 7 + kind * 13) % 3;
      const auto type = kind % 10 == 0 ? qm::BallotType::Abstained : qm::BallotType::Valid;
      e.storeBallots(type, marks, kBallots / 100);
    }
  }
};

Fixture& Shared(int candidates) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[candidates];
  if (!f) f = std::make_unique<Fixture>(candidates);
  return *f;
}

// Arguments: candidates, then 0 for .xls or 1 for .xlsx.
void BM_ExportBallotDetails(benchmark::State& state) {
  Fixture& f = Shared(int(state.range(0)));
  const QString path = f.dir.filePath(state.range(1) ? QStringLiteral("计票明细.xlsx")
                                                     : QStringLiteral("计票明细.xls"));
  qm::Database db = qm::Database::open(f.db);
  for (auto _ : state) qm::ExportBallotDetails(db, path);
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_ExportBallotDetails)
    ->ArgNames({"candidates", "xlsx"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({300, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ReadDetailsBaseline(benchmark::State& state) {
  const int candidates = int(state.range(0));
  Fixture& f = Shared(candidates);
  qm::Database db = qm::Database::open(f.db);
  for (auto _ : state) {
    qm::Statement st(db, QStringLiteral("select * from detail order by id"));
    qint64 bytes = 0;
    while (st.step()) {
      for (int i = 0; i < candidates + 2; ++i) {
        if (sqlite3_column_type(st.get(), i) != SQLITE_NULL)
          bytes += sqlite3_column_bytes(st.get(), i);
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReadDetailsBaseline)
    ->ArgName("candidates")
    ->Arg(200)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
