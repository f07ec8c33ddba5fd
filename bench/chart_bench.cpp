// Redrawing the results chart: a full-HD frame with 300 bars must fit in one
// frame of a 60 Hz projector (16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "app/platform.h"
#include "display/results_chart.h"

namespace {

std::vector<qm::ChartBar> Bars(int n, int round) {
  static const QString pool =
      QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹");
  std::vector<qm::ChartBar> bars;
  for (int i = 0; i < n; ++i) {
    QString name;
    for (int c = 0; c < 2 + i % 3; ++c) name += pool.at((i * 7 + c * 13) % pool.size());
    bars.push_back({name, (i * 37 + round) % 10000});
  }
  return bars;
}

qm::ChartLook Look(bool view3D) {
  qm::ChartLook look;
  look.view3D = view3D;
  look.subtitleLines = {QStringLiteral("第三届理事会选举")};
  look.autoTableView = false;  // the bars, whatever the names
  return look;
}

// After a ballot: the candidate list reloads with new counts and the chart
// is laid out and painted again.
void BM_RedrawAfterReload(benchmark::State& state) {
  qm::ResultsChart chart;
  chart.resize(1920, 1080);
  chart.setLook(Look(state.range(1) != 0));
  QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  int round = 0;
  for (auto _ : state) {
    chart.setBars(Bars(int(state.range(0)), ++round));
    QPainter p(&img);
    chart.paintChart(p);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetLabel(state.range(1) ? "3D" : "2D");
}
BENCHMARK(BM_RedrawAfterReload)
    ->Args({300, 1})
    ->Args({300, 0})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond);

// The same into a pixmap, the screen's own format, as a window's backing
// store is.
void BM_RedrawIntoPixmap(benchmark::State& state) {
  qm::ResultsChart chart;
  chart.resize(1920, 1080);
  chart.setLook(Look(true));
  QPixmap pixmap(1920, 1080);
  int round = 0;
  for (auto _ : state) {
    chart.setBars(Bars(300, ++round));
    QPainter p(&pixmap);
    chart.paintChart(p);
    p.end();
  }
}
BENCHMARK(BM_RedrawIntoPixmap)->Unit(benchmark::kMillisecond);

// A look change: the background is drawn afresh too.
void BM_RedrawNewLook(benchmark::State& state) {
  qm::ResultsChart chart;
  chart.resize(1920, 1080);
  chart.setBars(Bars(300, 1));
  QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  int direction = 0;
  for (auto _ : state) {
    qm::ChartLook look = Look(true);
    look.gradientDirection = direction++ % 10;
    chart.setLook(look);
    QPainter p(&img);
    chart.paintChart(p);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_RedrawNewLook)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qm::InstallFontSubstitutions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
