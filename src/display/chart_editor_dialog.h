#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "display/results_chart.h"
#include "ui/prompter.h"

class QCheckBox;
class QFormLayout;
class QSpinBox;
class QPushButton;

namespace qm {

// The chart editor: every control changes the chart at once, and what was
// changed stays on the chart when the editor closes. Fonts and colours are
// picked through the prompter.
class ChartEditorDialog : public QDialog {
  Q_OBJECT
 public:
  ChartEditorDialog(ResultsChart& chart, Prompter& prompter, QWidget* parent = nullptr);

 private:
  void apply(const std::function<void(ChartLook&)>& change);
  void refresh();  // controls from the chart's current look

  QCheckBox* addCheck(QFormLayout* form, const QString& text, bool ChartLook::*member);
  QSpinBox* addNumber(QFormLayout* form, const QString& text, int lo, int hi,
                      int ChartLook::*member);
  QPushButton* addColor(QFormLayout* form, const QString& text, QColor ChartLook::*member);
  QPushButton* addFont(QFormLayout* form, const QString& text, QFont ChartLook::*font,
                       QColor ChartLook::*color);

  ResultsChart& chart_;
  Prompter& prompter_;
  std::vector<std::function<void()>> refreshers_;
  bool refreshing_ = false;
};

}  // namespace qm
