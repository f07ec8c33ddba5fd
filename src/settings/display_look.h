#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

#include "display/mark_button.h"
#include "display/projector_view.h"
#include "display/results_chart.h"
#include "settings/setting_ranges.h"
#include "settings/settings.h"

namespace qm {

// The values of section SYSTEM a look is made from: the settings file,
// optionally with values set over it that are not stored yet (what the
// settings dialog would store on 确定). Keys match without regard to case,
// as in the file.
class SettingsValues {
 public:
  // Implicit: the file alone is a set of values too.
  SettingsValues(const Settings& stored) : stored_(stored) {}  // NOLINT(google-explicit-constructor)

  QString read(const TextKey& k) const;
  int read(const IntKey& k) const;
  bool read(const BoolKey& k) const;
  bool exists(const char* key) const;

  // A value over the file's (a bool, an int or a text).
  void set(const char* key, const QVariant& value);

 private:
  const QVariant* over(const char* key) const;
  const Settings& stored_;
  QHash<QString, QVariant> over_;  // by key in lower case
};

int ReadInRange(const SettingsValues& s, const IntKey& key, IntRange range);

// The bottom margin goes up to the screen's height.
int MarginBottomMax();

struct MarkButtonLook {
  int top = 10;
  int height = 50;
  bool glyphTop = false;  // the glyph above the caption, else left of it
  QString fontFace;       // empty: the buttons' own face
  int fontSize = 0;       // points; 0 or less: the buttons' own size
  QColor fontColor;
  int transparentMode = 0;
  QColor color;
  QColor focusColor;
  bool operator==(const MarkButtonLook&) const = default;
};

// Everything the screen shows that the settings decide.
struct DisplayLook {
  ChartLook chart;       // titles, fonts, background, bars, margins, names
  QString backImagePath;  // as stored; empty for none
  QImage backImage;       // null: the gradient shows instead
  // The counts and the names grow with the bars; the mark buttons take
  // their shape from the bar width.
  bool autoSize = false;
  InfoRowLook infoRow;
  bool showLastBallot = true;  // 显示上一张选票
  MarkButtonLook buttons;
  bool operator==(const DisplayLook&) const = default;
};

// The look the settings give. `base` carries what the settings do not
// decide (the chart editor's and a template's choices); the settings'
// fields are written over it. Reads no file other than the background
// picture.
DisplayLook LookFromSettings(const SettingsValues& values, const QString& programDir,
                             ChartLook base);

// What the projector shows of the look.
ProjectorLook ProjectorLookOf(const DisplayLook& look);

// Gives a mark button the look: type and colours, and with automatic
// sizing off its top, height and glyph place (its left and width are its
// bar's).
void StyleMarkButton(MarkButton& button, const MarkButtonLook& look, bool autoSize);

}  // namespace qm
