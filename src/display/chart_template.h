#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "display/results_chart.h"

namespace qm {

// Chart templates (*.tee): the chart's look — titles, fonts, colours,
// gradient, walls, 3D, marks, paging — without any bars or counts, stored as
// a small JSON document.
inline constexpr qsizetype kMaxChartTemplateSize = 1 << 20;

QByteArray ChartTemplateBytes(const ChartLook& look);

// Reads a template. A file that is not one of our templates, or holds a
// value out of range, gives nullopt and a Chinese message saying why;
// settings that a template leaves out keep their defaults.
std::optional<ChartLook> ParseChartTemplate(const QByteArray& bytes, QString* error);

}  // namespace qm
