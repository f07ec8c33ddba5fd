// Chart templates of arbitrary bytes: the reader gives a look or a message,
// a look it accepts survives a save and a reload unchanged, and the chart
// draws with it.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "display/chart_template.h"
#include "display/results_chart.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "qm-fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QString error;
  const std::optional<qm::ChartLook> look = qm::ParseChartTemplate(bytes, &error);
  if (!look) {
    QM_FUZZ_CHECK(!error.isEmpty());
    return 0;
  }

  QString again;
  const std::optional<qm::ChartLook> reread =
      qm::ParseChartTemplate(qm::ChartTemplateBytes(*look), &again);
  QM_FUZZ_CHECK(reread.has_value());
  QM_FUZZ_CHECK(*reread == *look);

  // Whatever the template allows must draw: a few bars, a small canvas.
  static qm::ResultsChart* chart = [] {
    auto* c = new qm::ResultsChart;
    c->resize(320, 240);
    c->setBars({{QStringLiteral("甲"), 3},
                {QStringLiteral("乙"), 0},
                {QStringLiteral("丙"), 12},
                {QStringLiteral("丁丁丁"), 7}});
    return c;
  }();
  chart->setLook(*look);
  QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  chart->paintChart(painter);
  return 0;
}
