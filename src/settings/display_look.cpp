/*
 * Turns settings values into the look of the screen and hands parts of that look on. Reads go
 * first to values set over the file, then to the stored settings, so an unsaved choice can be
 * previewed through the same path as a saved one. LookFromSettings lays the result over a base
 * chart look; ProjectorLookOf copies out the projector's share, and StyleMarkButton applies the
 * button share to one button. The last background picture read is kept between calls behind a
 * mutex.
 */
#include "settings/display_look.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QScreen>

#include "db/paths.h"
#include "display/mark_button.h"
#include "settings/colors.h"
#include "ui/font_face.h"
#include "ui/vertical_face.h"

namespace qm {

// The pointer leads into the hash, so use it before the next set(), which may move or replace the
// entry. Null means nothing was set over this key.
const QVariant* SettingsValues::over(const char* key) const {
  const auto it = over_.constFind(QString::fromLatin1(key).toLower());
  return it == over_.constEnd() ? nullptr : &*it;
}

// Lower-casing here must match the lookup in over(). Setting a key again replaces its earlier
// value.
void SettingsValues::set(const char* key, const QVariant& value) {
  over_.insert(QString::fromLatin1(key).toLower(), value);
}

QString SettingsValues::read(const TextKey& k) const {
  const QVariant* v = over(k.name);
  return v ? v->toString() : stored_.read(k);
}

int SettingsValues::read(const IntKey& k) const {
  const QVariant* v = over(k.name);
  return v ? v->toInt() : stored_.read(k);
}

bool SettingsValues::read(const BoolKey& k) const {
  const QVariant* v = over(k.name);
  return v ? v->toBool() : stored_.read(k);
}

// A value merely set over the file counts as existing, so previewing a colour also ends the
// automatic colour choice in LookFromSettings.
bool SettingsValues::exists(const char* key) const {
  return over(key) != nullptr || stored_.exists(key);
}

// Clamps without touching the stored value: with a range of 0 to 1080, -5 reads as 0 and 5000 as
// 1080.
int ReadInRange(const SettingsValues& s, const IntKey& key, IntRange range) {
  return qBound(range.min, s.read(key), range.max);
}

// The primary screen is null when no screen is connected; 1080 then keeps the range usable.
int MarginBottomMax() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 1080;
}

namespace {

// The picture behind the chart. The settings dialog asks for the look at
// every step of a number box: a picture already read is not read again
// while its file stays as it was.
QImage BackgroundPicture(const QString& path) {
  struct Read {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    QImage image;
  };
  static QMutex mutex;
  static Read last;
  const QFileInfo info(path);
  // A missing file or a directory gives a null image and leaves the remembered picture in place.
  if (!info.isFile()) return {};
  const QMutexLocker lock(&mutex);
  // Path, time and size must all match for reuse. A failed read is remembered too, as a null
  // image, and is not retried until one of them changes. The lock is held while decoding, so a
  // second caller waits and then finds the picture ready.
  if (last.path != path || last.modified != info.lastModified() || last.size != info.size()) {
    last = {path, info.lastModified(), info.size(), QImageReader(path).read()};
  }
  return last.image;
}

}  // namespace

DisplayLook LookFromSettings(const SettingsValues& s, const QString& programDir, ChartLook base) {
  DisplayLook d;
  d.autoSize = s.read(keys::AutoSize);

  // A reference to the by-value parameter: the caller's chart look stays unchanged, and fields not
  // written below keep the base's values.
  ChartLook& look = base;
  look.titleLines = SplitLines(s.read(keys::Title));
  look.subtitleLines = SplitLines(s.read(keys::SubTitle));
  look.titleFont =
      FontFace(look.titleFont, s.read(keys::TitleFontName), s.read(keys::TitleFontSize));
  look.titleColor = ColorFromInt(s.read(keys::TitleFontColor));
  look.subtitleFont =
      FontFace(look.subtitleFont, s.read(keys::SubtitleFontName), s.read(keys::SubtitleFontSize));
  look.subtitleColor = ColorFromInt(s.read(keys::SubtitleFontColor));

  look.view3D = s.read(keys::View3D);
  look.view3DWalls = false;
  look.barPen = s.read(keys::BarPen);
  look.alternate = s.read(keys::Alternate);
  look.autoTableView = s.read(keys::AutoTableView);
  // Background picture, or the gradient.
  d.backImagePath = s.read(keys::BackImage);
  if (!d.backImagePath.isEmpty())
    d.backImage = BackgroundPicture(JoinPath(d.backImagePath, programDir));
  // Tests the image, not the path, so a picture that is named but can't be read falls back to the
  // gradient.
  if (!d.backImage.isNull()) {
    look.gradientVisible = false;
    look.backWallVisible = false;
  } else {
    look.backWallVisible = true;
    look.gradientStart = ColorFromInt(s.read(keys::StartColor));
    look.gradientEnd = ColorFromInt(s.read(keys::EndColor));
    look.gradientDirection = ReadInRange(s, keys::Direction, ranges::Direction);
    look.gradientVisible = true;
  }
  look.marginBottom = ReadInRange(s, keys::MarginBottom, {0, MarginBottomMax()});
  // With automatic sizing the names' size follows the bar width.
  if (!d.autoSize) {
    look.axisFont =
        FontFace(look.axisFont, s.read(keys::FontNameBottomAxis), s.read(keys::FontSizeBottomAxis));
    look.axisColor = ColorFromInt(s.read(keys::FontColorBottomAxis));
    // Without a colour of the operator's, each name takes black or white
    // against what lies under it.
    look.axisColorAuto = !s.exists(keys::FontColorBottomAxis.name);
  }
  // Must follow the font choice above, since the angle comes from the family name. With automatic
  // sizing that is the base's font.
  look.axisAngle = NameAngleOf(look.axisFont.family());
  d.chart = look;

  InfoRowLook& row = d.infoRow;
  row.shown = s.read(keys::ShowInfoLbls);
  row.fontFace = s.read(keys::FontNameLbls);
  row.fontSize = s.read(keys::FontSizeLbls);
  // The order here decides which label index gets which colour, so it must stay in step with the
  // info row's label order.
  const IntKey colorKeys[kInfoLabelCount] = {keys::YxpFontColor, keys::WxpFontColor,
                                             keys::QxpFontColor, keys::BDYFontColor,
                                             keys::AllFontColor, keys::NOFontColor};
  for (int i = 0; i < kInfoLabelCount; ++i) {
    row.colors[size_t(i)] = ColorFromInt(s.read(colorKeys[i]));
    row.colorAuto[size_t(i)] = !s.exists(colorKeys[i].name);
  }
  row.showBallotNumber = s.read(keys::ShowBallotNumber);
  d.showLastBallot = s.read(keys::ShowLastBallot);

  MarkButtonLook& b = d.buttons;
  b.top = ReadInRange(s, keys::TopBtns, ranges::ButtonTop);
  b.height = ReadInRange(s, keys::HeightBtns, ranges::ButtonHeight);
  // The glyph goes left of the caption for 0 only, above it for any other
  // value (negative ones too).
  b.glyphTop = s.read(keys::Icon) != 0;
  b.fontFace = s.read(keys::FontNameBtns);
  b.fontSize = s.read(keys::FontSizeBtns);
  b.fontColor = ColorFromInt(s.read(keys::FontColorBtns));
  b.transparentMode = ReadInRange(s, keys::TransparentMode, ranges::TransparentMode);
  b.color = ColorFromInt(s.read(keys::BtnsColor));
  b.focusColor = ColorFromInt(s.read(keys::BtnsFocusColor));
  return d;
}

ProjectorLook ProjectorLookOf(const DisplayLook& look) {
  ProjectorLook p;
  p.chart = look.chart;
  p.background = look.backImage;
  p.autoSize = look.autoSize;
  p.infoRow = look.infoRow;
  p.showLastBallot = look.showLastBallot;
  return p;
}

// With automatic sizing, geometry and glyph place are left as they are; font and colours are
// applied either way.
void StyleMarkButton(MarkButton& b, const MarkButtonLook& look, bool autoSize) {
  if (!autoSize) {
    b.setGeometry(b.x(), look.top, b.width(), look.height);
    b.setLayout(look.glyphTop ? MarkButton::Layout::GlyphTop : MarkButton::Layout::GlyphLeft);
  }
  // Starts from the button's present font, so weight and style survive, as do face and size when
  // the look gives none.
  QFont f = b.font();
  if (!look.fontFace.isEmpty()) f.setFamily(look.fontFace);
  if (look.fontSize > 0) f.setPointSize(look.fontSize);
  b.setFont(f);
  b.setFontColor(look.fontColor);
  b.setTransparentMode(look.transparentMode);
  b.setColor(look.color);
  b.setFocusColor(look.focusColor);
}

}  // namespace qm
