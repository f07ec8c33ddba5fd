#pragma once

#include <QColor>

namespace qm {

// Colours as stored: a signed 32-bit integer 00BBGGRR (red in the low byte);
// FF0000nn names system colour nn (FF00000F, -16777201, is the button face).
QColor ColorFromInt(int value);
int ColorToInt(const QColor& c);
inline constexpr int kClBtnFace = -16777201;

}  // namespace qm
