// The settings dialog asks for the whole look at every step of a number box
// (an arrow key held down gives some 30 steps a second): making the look
// from the settings must take a small part of one such step, also with a
// full-screen background picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "settings/display_look.h"
#include "settings/settings.h"

namespace {

// A settings file as a hall uses it, with a background picture or without.
struct Folder {
  QTemporaryDir dir;
  explicit Folder(bool picture) {
    qm::Settings s(dir.filePath(QStringLiteral("qm.ini")));
    qm::Settings::Batch batch(s);
    s.write("Title", QStringLiteral("第三届理事会选举"));
    s.write("SubTitle", QStringLiteral("唱票现场"));
    s.write("yxpFontColor", 255);
    s.write("Height_btns", 60);
    if (picture) {
      QImage img(1920, 1080, QImage::Format_RGB32);
      img.fill(QColor(0x20, 0x40, 0x80));
      img.save(dir.filePath(QStringLiteral("bg.jpg")));
      s.write("BackImage", QStringLiteral("bg.jpg"));
    }
    batch.commit();
  }
  QString path() const { return dir.path() + QLatin1Char('/'); }
};

// One step of the dialog's preview: the file with one value set over it.
void BM_LookOfOneStep(benchmark::State& state) {
  const Folder folder(state.range(0) != 0);
  const qm::Settings stored(folder.path() + QStringLiteral("qm.ini"));
  const qm::ChartLook base;
  int margin = 100;
  for (auto _ : state) {
    qm::SettingsValues values(stored);
    values.set("MarginBottom", margin++ % 400);
    benchmark::DoNotOptimize(qm::LookFromSettings(values, folder.path(), base));
  }
  state.SetLabel(state.range(0) ? "with picture" : "gradient");
}
BENCHMARK(BM_LookOfOneStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The baseline: reading the picture itself once.
void BM_ReadPicture(benchmark::State& state) {
  const Folder folder(true);
  for (auto _ : state) benchmark::DoNotOptimize(QImage(folder.path() + QStringLiteral("bg.jpg")));
}
BENCHMARK(BM_ReadPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
