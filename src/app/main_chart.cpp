/*
 * Handles the chart's editor and template files, fits the name font to the bars and keeps the bar
 * colours. With AutoConfig on, a drawing arms Timer2, and its tick sets a new axis font size when
 * the bar width calls for one. Bar colours are picked by clicking bars while N_BarColor is
 * checked, written to the settings when it is unchecked, and read back by a timer started in
 * aqAfterOpen.
 */
#include <QFileInfo>

#include "app/main_window.h"
#include "display/chart_editor_dialog.h"
#include "display/chart_geometry.h"
#include "display/chart_widget.h"
#include "settings/colors.h"

namespace qm {

namespace {

// Name of a dynamic property on the window that remembers the last picked colour between clicks;
// it is not written to the settings.
const char* const kLastPickedColor = "qmLastPickedBarColor";

const QString kTemplateFilter = QStringLiteral("TeeChart模板文件|*.tee");

}  // namespace

void Tfrm_main::DBChartDblClick() {
  ChartEditorDialog editor(*DBChart, prompter(), this);
  prompter().execDialog(editor);
  // The editor's other changes stay on the chart; the texts are the
  // settings file's.
  DBChart->setTitleText(settings().read(keys::Title));
  DBChart->setSubtitleText(settings().read(keys::SubTitle));
}

void Tfrm_main::DBChartAfterDraw() {
  if (!AutoConfig) {
    Timer2.stop();
  } else if (!Timer2.isActive()) {
    // Armed, not restarted: a stream of redraws must not postpone the tick.
    Timer2.start();
  }
}

void Tfrm_main::Timer2Timer() {
  Timer2.stop();
  // The flag may have been switched off after the timer was armed.
  if (!AutoConfig) return;
  const std::optional<int> size = AutoNameFontSize(DBChart->barWidth());
  // An unchanged size must not reach setLook: a redraw arms the timer again, and this test is what
  // ends the cycle.
  if (!size || DBChart->look().axisFont.pointSize() == *size) return;
  ChartLook look = DBChart->look();
  look.axisFont.setPointSize(*size);
  DBChart->setLook(look);
}

void Tfrm_main::N_BarColorClick() {
  // Chosen from the menu, the action has already flipped its own check
  // mark; called any other way, flip it here.
  if (sender() != N_BarColor) N_BarColor->setChecked(!N_BarColor->isChecked());
  if (!N_BarColor->isChecked()) SaveBarColors();
}

void Tfrm_main::DBChartClickSeries(int index) {
  if (!N_BarColor->isChecked()) return;
  const QVariant last = property(kLastPickedColor);
  const QColor initial = last.isValid() ? last.value<QColor>() : QColor(Qt::black);
  const std::optional<QColor> c = prompter().chooseColor(initial);
  // Cancelling keeps both the bar's colour and the remembered one.
  if (!c) return;
  setProperty(kLastPickedColor, *c);
  DBChart->setBarColor(index, *c);
}

void Tfrm_main::LoadBarColors() {
  for (int i = 0; i < DBChart->barCount(); ++i) {
    // Bars without a stored colour keep the one they have, so the fallback 0 is not used.
    if (settings().hasBarColor(i)) DBChart->setBarColor(i, ColorFromInt(settings().barColor(i, 0)));
  }
}

void Tfrm_main::SaveBarColors() {
  for (int i = 0; i < DBChart->barCount(); ++i) {
    settings().setBarColor(i, ColorToInt(DBChart->barColor(i)));
  }
}

void Tfrm_main::aqAfterOpen() {
  if (BarColorMode) Timer_LoadBarColors.start();
}

void Tfrm_main::Timer_LoadBarColorsTimer() {
  Timer_LoadBarColors.stop();
  LoadBarColors();
}

void Tfrm_main::N_SaveChartClick() {
  Prompter::FileDialog spec;
  spec.defaultExt = QStringLiteral("tee");
  spec.fileName = QStringLiteral("TeeChart模板.tee");
  spec.filter = kTemplateFilter;
  QString path = prompter().saveFile(spec);
  if (path.isEmpty()) return;
  // A name without an extension gets one: "a" and "a." both become "a.tee", while "a.txt" stays as
  // typed.
  if (QFileInfo(path).suffix().isEmpty()) {
    if (!path.endsWith(QLatin1Char('.'))) path += QLatin1Char('.');
    path += QStringLiteral("tee");
  }
  QString error;
  if (!DBChart->saveTemplate(path, &error)) prompter().error(error);
}

void Tfrm_main::N_LoadChartClick() {
  Prompter::FileDialog spec;
  spec.defaultExt = QStringLiteral("tee");
  spec.filter = kTemplateFilter;
  const QString path = prompter().openFile(spec);
  if (path.isEmpty()) return;
  QString error;
  if (!DBChart->loadTemplate(path, &error)) prompter().error(error);
}

}  // namespace qm
