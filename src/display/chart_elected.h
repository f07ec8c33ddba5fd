#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

#include "display/chart_geometry.h"
#include "tally/elected.h"

namespace qm {

// Who is elected, as the chart shows it: the majority line at the threshold
// and a badge per bar. Empty (the default) draws nothing.
struct ChartElected {
  std::optional<int> threshold;       // the majority line's value
  std::vector<ElectedStatus> status;  // one per bar, all pages
  bool voided = false;                // "选举无效" over the bars instead
  bool operator==(const ChartElected&) const = default;

  // What the chart shows of an outcome.
  static ChartElected of(const ElectionOutcome& outcome);
};

inline const char* const kElectedBadge = "当选";
inline const char* const kTiedBadge = "票数相等";
inline const char* const kVoidBanner = "选举无效";

// The badges' font and size for a count font.
QFont BadgeFont(const QFont& marksFont);
QSize BadgeSize(const QFont& badgeFont, ElectedStatus status);

// Height of the majority line above the axis for the bars of the current
// page: on the bars' scale, or along the top of the plot when the threshold
// is above every bar (the scale reaches only the tallest).
int MajorityLineY(const ChartLayout& l, const std::vector<int>& values, int threshold);

// Where the badge of bar k of the page goes: centred above its count box
// (above the bar without counts); inside the top of the bar when there is
// no room under the titles; never above the top of the back wall.
QRect BadgeRect(const ChartLayout& l, int k, QSize badge);

}  // namespace qm
