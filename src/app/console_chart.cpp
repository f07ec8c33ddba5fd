#include <QFileInfo>

#include "app/operator_console.h"
#include "display/chart_editor_dialog.h"
#include "display/chart_geometry.h"
#include "display/results_chart.h"
#include "settings/colors.h"

namespace qm {

namespace {

const char* const kLastPickedColor = "qmLastPickedBarColor";

const QString kTemplateFilter = QStringLiteral("TeeChart模板文件|*.tee");

}  // namespace

void OperatorConsole::editChartLook() {
  ChartEditorDialog editor(*resultsChart, prompter(), this);
  prompter().execDialog(editor);
  // The editor's other changes stay on the chart; the texts are the
  // settings file's.
  resultsChart->setTitleText(settings().read(keys::Title));
  resultsChart->setSubtitleText(settings().read(keys::SubTitle));
  projector->adoptChartLook();
}

void OperatorConsole::chartDrawn() {
  // Margins, 3D view, a template or the chart editor may have moved the bars.
  placeMarkButtons();
  if (!runState().autoSize) {
    nameFontTimer.stop();
  } else if (!nameFontTimer.isActive()) {
    // Armed, not restarted: a stream of redraws must not postpone the tick.
    nameFontTimer.start();
  }
}

void OperatorConsole::fitNameFont() {
  nameFontTimer.stop();
  if (!runState().autoSize) return;
  const std::optional<int> size = AutoNameFontSize(resultsChart->barWidth());
  if (!size || projector->look().chart.axisFont.pointSize() == *size) return;
  ProjectorLook look = projector->look();
  look.chart.axisFont.setPointSize(*size);
  showOnProjector(look);
}

void OperatorConsole::toggleBarColorMode() {
  // Chosen from the menu, the action has already flipped its own check
  // mark; called any other way, flip it here.
  if (sender() != barColorAction) barColorAction->setChecked(!barColorAction->isChecked());
  if (!barColorAction->isChecked()) saveBarColors();
}

void OperatorConsole::chooseBarColor(int index) {
  if (!barColorAction->isChecked()) return;
  const QVariant last = property(kLastPickedColor);
  const QColor initial = last.isValid() ? last.value<QColor>() : QColor(Qt::black);
  const std::optional<QColor> c = prompter().chooseColor(initial);
  if (!c) return;
  setProperty(kLastPickedColor, *c);
  resultsChart->setBarColor(index, *c);
}

void OperatorConsole::loadBarColors() {
  for (int i = 0; i < resultsChart->barCount(); ++i) {
    // A stored value that is not a number leaves the bar's colour as it is.
    if (settings().hasBarColor(i)) {
      resultsChart->setBarColor(
          i, ColorFromInt(settings().barColor(i, ColorToInt(resultsChart->barColor(i)))));
    }
  }
}

void OperatorConsole::saveBarColors() {
  // One replacement of the file for all bars, not one per bar.
  Settings::Batch batch(settings());
  for (int i = 0; i < resultsChart->barCount(); ++i) {
    settings().setBarColor(i, ColorToInt(resultsChart->barColor(i)));
  }
  batch.commit();
}

void OperatorConsole::toggleTableView() {
  // Chosen from the menu, the action has already flipped its check mark.
  if (sender() != tableViewAction) tableViewAction->setChecked(!tableViewAction->isChecked());
  resultsChart->setTableView(tableViewAction->isChecked());
}

void OperatorConsole::candidatesLoaded() {
  if (runState().barColorMode) barColorLoadTimer.start();
}

void OperatorConsole::applyStoredBarColors() {
  barColorLoadTimer.stop();
  loadBarColors();
}

void OperatorConsole::saveChartTemplate() {
  Prompter::FileDialog dialog;
  dialog.defaultExt = QStringLiteral("tee");
  dialog.fileName = QStringLiteral("TeeChart模板.tee");
  dialog.filter = kTemplateFilter;
  QString path = prompter().saveFile(dialog);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) {
    if (!path.endsWith(QLatin1Char('.'))) path += QLatin1Char('.');
    path += QStringLiteral("tee");
  }
  QString error;
  if (!resultsChart->saveTemplate(path, &error)) prompter().error(error);
}

void OperatorConsole::loadChartTemplate() {
  Prompter::FileDialog dialog;
  dialog.defaultExt = QStringLiteral("tee");
  dialog.filter = kTemplateFilter;
  const QString path = prompter().openFile(dialog);
  if (path.isEmpty()) return;
  QString error;
  if (!resultsChart->loadTemplate(path, &error)) prompter().error(error);
  projector->adoptChartLook();
}

}  // namespace qm
