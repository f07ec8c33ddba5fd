/*
 * Converts a chart's look to indented JSON bytes and back. Writing builds one nested object for
 * each part of the look, with small helpers for colours, fonts and lines of text. Reading refuses
 * bytes that are too large, are not a JSON object or carry another format or version, then passes
 * the same keys through one Reader, which overwrites a default look and remembers the first fault.
 * That fault is tested at the end, so the caller gets a whole look or none. The keys are spelled
 * out on both sides, so a key changed in one must be changed in the other.
 */
#include "display/chart_template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace qm {

namespace {

// ParseChartTemplate compares this and the version exactly, so changing either makes templates
// saved before unreadable.
constexpr const char* kFormat = "qiming-chart-template";
constexpr int kVersion = 1;

// Gives "#rrggbb", such as "#303060" for 48, 48, 96. Alpha is dropped, and the seven characters
// are just what Reader::color accepts.
QJsonValue ColorJson(const QColor& c) {
  return c.name(QColor::HexRgb);
}

// Writes one size, in the unit the font was set in: pixelSize() is -1 for a font sized in points,
// which then goes out as pointSize.
QJsonObject FontJson(const QFont& f) {
  QJsonObject o;
  o.insert(QStringLiteral("family"), f.family());
  if (f.pixelSize() > 0) {
    o.insert(QStringLiteral("pixelSize"), f.pixelSize());
  } else {
    o.insert(QStringLiteral("pointSize"), f.pointSize());
  }
  o.insert(QStringLiteral("bold"), f.bold());
  o.insert(QStringLiteral("italic"), f.italic());
  return o;
}

QJsonArray LinesJson(const QStringList& lines) {
  return QJsonArray::fromStringList(lines);
}

// Reading: every accessor checks the type and range of what it finds and
// leaves the target alone when the key is missing. The first fault stops
// the read with a message that names the key.
class Reader {
 public:
  // Empty as long as all reads have succeeded; it doubles as the state that ok() tests.
  QString error;

  bool ok() const { return error.isEmpty(); }

  // A missing key gives an empty object, so the reads made from it find nothing and the defaults
  // stay. A value of another type also gives an empty object, but records the fault, which stops
  // the later reads.
  QJsonObject object(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return {};
    if (!v.isObject()) fail(key);
    return v.toObject();
  }
  void boolean(const QJsonObject& o, const char* key, bool& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || !ok()) return;
    if (!v.isBool()) return fail(key);
    out = v.toBool();
  }
  void integer(const QJsonObject& o, const char* key, int lo, int hi, int& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || !ok()) return;
    if (!v.isDouble()) return fail(key);
    const double d = v.toDouble();
    // The range is tested before the cast to int, so a huge number cannot overflow it. Whole
    // numbers written as 12.0 pass, while 12.5 is refused.
    if (!(d >= lo && d <= hi) || d != std::floor(d)) return fail(key);
    out = int(d);
  }
  void color(const QJsonObject& o, const char* key, QColor& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || !ok()) return;
    const QString s = v.toString();
    // QColor would also take names such as "red" and the short "#fff"; the length and the leading
    // # limit the file to the form that ColorJson writes.
    if (!v.isString() || s.size() != 7 || !s.startsWith(QLatin1Char('#')) ||
        !QColor::isValidColorName(s)) {
      return fail(key);
    }
    out = QColor::fromString(s);
  }
  void lines(const QJsonObject& o, const char* key, QStringList& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || !ok()) return;
    if (!v.isArray()) return fail(key);
    // Lines are gathered aside, so a bad entry halfway leaves the target untouched. An empty array
    // is valid and replaces the default lines with none.
    QStringList l;
    for (const QJsonValue& e : v.toArray()) {
      if (!e.isString()) return fail(key);
      l << e.toString();
    }
    out = l;
  }
  // Starts from the font already in the target, so a template may give just some of the
  // properties; the target is assigned once all of them have passed.
  void font(const QJsonObject& o, const char* key, QFont& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || !ok()) return;
    if (!v.isObject()) return fail(key);
    const QJsonObject fo = v.toObject();
    QFont f = out;
    const QJsonValue family = fo.value(QStringLiteral("family"));
    if (!family.isUndefined()) {
      if (!family.isString() || family.toString().size() > 200) return fail(key);
      // An empty family is no fault; it keeps the family the target had.
      if (!family.toString().isEmpty()) f.setFamily(family.toString());
    }
    // Zero means not given, which works because the accepted range starts at 1.
    int pixel = 0, point = 0;
    integer(fo, "pixelSize", 1, 1000, pixel);
    integer(fo, "pointSize", 1, 1000, point);
    bool bold = f.bold(), italic = f.italic();
    boolean(fo, "bold", bold);
    boolean(fo, "italic", italic);
    // The nested reads name their own key, such as "pixelSize". The message is rewritten to name
    // the font's key in the enclosing object; an earlier fault cannot be overwritten here, since
    // the method returns at the top when one exists.
    if (!ok()) {
      error = message(key);
      return;
    }
    // If a template gives both sizes, the pixel size wins.
    if (pixel > 0) {
      f.setPixelSize(pixel);
    } else if (point > 0) {
      f.setPointSize(point);
    }
    f.setBold(bold);
    f.setItalic(italic);
    out = f;
  }

  // Public and static, so that ParseChartTemplate can word a fault it finds itself in the same
  // way.
  static QString message(const char* key) {
    return QStringLiteral("模板文件中“%1”的值无效。").arg(QLatin1String(key));
  }

 private:
  // Later faults are dropped, so the user is told of the first one in reading order.
  void fail(const char* key) {
    if (ok()) error = message(key);
  }
};

}  // namespace

// Values go out as they stand, without a range check. A look that is to be read back has to keep
// within the ranges that ParseChartTemplate sets, such as 1 to 100 for the bar width.
QByteArray ChartTemplateBytes(const ChartLook& l) {
  QJsonObject title{{QStringLiteral("lines"), LinesJson(l.titleLines)},
                    {QStringLiteral("font"), FontJson(l.titleFont)},
                    {QStringLiteral("color"), ColorJson(l.titleColor)},
                    {QStringLiteral("visible"), l.titleVisible}};
  QJsonObject subtitle{{QStringLiteral("lines"), LinesJson(l.subtitleLines)},
                       {QStringLiteral("font"), FontJson(l.subtitleFont)},
                       {QStringLiteral("color"), ColorJson(l.subtitleColor)},
                       {QStringLiteral("visible"), l.subtitleVisible}};
  QJsonObject background{{QStringLiteral("gradient"), l.gradientVisible},
                         {QStringLiteral("start"), ColorJson(l.gradientStart)},
                         {QStringLiteral("middle"), ColorJson(l.gradientMiddle)},
                         {QStringLiteral("end"), ColorJson(l.gradientEnd)},
                         {QStringLiteral("balance"), l.gradientBalance},
                         {QStringLiteral("direction"), l.gradientDirection},
                         {QStringLiteral("color"), ColorJson(l.backgroundColor)}};
  QJsonObject walls{
      {QStringLiteral("visible"), l.view3DWalls},
      {QStringLiteral("back"), QJsonObject{{QStringLiteral("visible"), l.backWallVisible},
                                           {QStringLiteral("gradient"), l.backWallGradient},
                                           {QStringLiteral("color"), ColorJson(l.backWallColor)},
                                           {QStringLiteral("start"), ColorJson(l.backWallStart)},
                                           {QStringLiteral("end"), ColorJson(l.backWallEnd)}}},
      {QStringLiteral("bottom"),
       QJsonObject{{QStringLiteral("visible"), l.bottomWallVisible},
                   {QStringLiteral("start"), ColorJson(l.bottomWallStart)},
                   {QStringLiteral("end"), ColorJson(l.bottomWallEnd)}}}};
  QJsonObject bars{{QStringLiteral("view3D"), l.view3D},
                   {QStringLiteral("depth3DPercent"), l.depth3DPercent},
                   {QStringLiteral("widthPercent"), l.barWidthPercent},
                   {QStringLiteral("outline"), l.barPen},
                   {QStringLiteral("outlineColor"), ColorJson(l.barPenColor)}};
  QJsonObject margins{{QStringLiteral("left"), l.marginLeft},
                      {QStringLiteral("right"), l.marginRight},
                      {QStringLiteral("bottom"), l.marginBottom}};
  QJsonObject names{{QStringLiteral("font"), FontJson(l.axisFont)},
                    {QStringLiteral("angle"), l.axisAngle},
                    {QStringLiteral("alternate"), l.alternate}};
  // Names in automatic colours carry none.
  if (!l.axisColorAuto) names.insert(QStringLiteral("color"), ColorJson(l.axisColor));
  QJsonObject marks{{QStringLiteral("visible"), l.marksVisible},
                    {QStringLiteral("font"), FontJson(l.marksFont)},
                    {QStringLiteral("color"), ColorJson(l.marksColor)}};
  QJsonObject paging{{QStringLiteral("maxBarsPerPage"), l.maxBarsPerPage},
                     {QStringLiteral("page"), l.page}};
  QJsonObject root{{QStringLiteral("format"), QLatin1String(kFormat)},
                   {QStringLiteral("version"), kVersion},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("subtitle"), subtitle},
                   {QStringLiteral("background"), background},
                   {QStringLiteral("walls"), walls},
                   {QStringLiteral("bars"), bars},
                   {QStringLiteral("margins"), margins},
                   {QStringLiteral("names"), names},
                   {QStringLiteral("marks"), marks},
                   {QStringLiteral("paging"), paging}};
  // QJsonObject keeps its keys sorted, so the file lists them alphabetically and not in the order
  // above.
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<ChartLook> ParseChartTemplate(const QByteArray& bytes, QString* error) {
  // The error pointer may be null; the caller then learns just that the template was refused. On
  // success the string is not touched.
  auto refuse = [&](const QString& why) -> std::optional<ChartLook> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Tested before parsing, so an oversized file costs no parsing time. Exactly 1048576 bytes are
  // still accepted.
  if (bytes.size() > kMaxChartTemplateSize)
    return refuse(QStringLiteral("模板文件过大，不是柱状图模板。"));
  QJsonParseError pe{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
    return refuse(QStringLiteral("文件格式不正确，不是本程序保存的柱状图模板。"));
  }
  const QJsonObject root = doc.object();
  // The format is tested before the version, so some other JSON file is reported as not a template
  // and not as an unsupported version.
  if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)) {
    return refuse(QStringLiteral("文件格式不正确，不是本程序保存的柱状图模板。"));
  }
  // A version that is missing or not a number becomes -1 and is refused like any other than 1.
  if (root.value(QStringLiteral("version")).toInt(-1) != kVersion) {
    return refuse(QStringLiteral("模板文件的版本不受支持。"));
  }

  // Holds the defaults that omitted keys keep. The reads below need no test between them, because
  // after a fault the Reader changes nothing more.
  ChartLook l;
  Reader r;
  const QJsonObject title = r.object(root, "title");
  r.lines(title, "lines", l.titleLines);
  r.font(title, "font", l.titleFont);
  r.color(title, "color", l.titleColor);
  r.boolean(title, "visible", l.titleVisible);
  const QJsonObject subtitle = r.object(root, "subtitle");
  r.lines(subtitle, "lines", l.subtitleLines);
  r.font(subtitle, "font", l.subtitleFont);
  r.color(subtitle, "color", l.subtitleColor);
  r.boolean(subtitle, "visible", l.subtitleVisible);

  const QJsonObject bg = r.object(root, "background");
  r.boolean(bg, "gradient", l.gradientVisible);
  r.color(bg, "start", l.gradientStart);
  r.color(bg, "middle", l.gradientMiddle);
  r.color(bg, "end", l.gradientEnd);
  r.integer(bg, "balance", 0, 100, l.gradientBalance);
  r.integer(bg, "direction", 0, 9, l.gradientDirection);
  r.color(bg, "color", l.backgroundColor);

  const QJsonObject walls = r.object(root, "walls");
  r.boolean(walls, "visible", l.view3DWalls);
  // Both walls are nested in "walls", so leaving that object out keeps the defaults of all of
  // them.
  const QJsonObject back = r.object(walls, "back");
  r.boolean(back, "visible", l.backWallVisible);
  r.boolean(back, "gradient", l.backWallGradient);
  r.color(back, "color", l.backWallColor);
  r.color(back, "start", l.backWallStart);
  r.color(back, "end", l.backWallEnd);
  const QJsonObject bottom = r.object(walls, "bottom");
  r.boolean(bottom, "visible", l.bottomWallVisible);
  r.color(bottom, "start", l.bottomWallStart);
  r.color(bottom, "end", l.bottomWallEnd);

  const QJsonObject bars = r.object(root, "bars");
  r.boolean(bars, "view3D", l.view3D);
  r.integer(bars, "depth3DPercent", 0, 100, l.depth3DPercent);
  r.integer(bars, "widthPercent", 1, 100, l.barWidthPercent);
  r.boolean(bars, "outline", l.barPen);
  r.color(bars, "outlineColor", l.barPenColor);

  const QJsonObject margins = r.object(root, "margins");
  r.integer(margins, "left", 0, 2000, l.marginLeft);
  r.integer(margins, "right", 0, 2000, l.marginRight);
  r.integer(margins, "bottom", 0, 2000, l.marginBottom);

  const QJsonObject names = r.object(root, "names");
  r.font(names, "font", l.axisFont);
  r.color(names, "color", l.axisColor);
  // ChartTemplateBytes writes this key just for names in a fixed colour, so its presence alone
  // switches the automatic colour off. Without it axisColorAuto keeps its default.
  if (names.contains(QStringLiteral("color"))) l.axisColorAuto = false;
  r.integer(names, "angle", 0, 270, l.axisAngle);
  r.boolean(names, "alternate", l.alternate);
  // The range read above lets 45 through; only the three angles 0, 90 and 270 are accepted here.
  // The ok() test keeps an earlier fault from being replaced.
  if (r.ok() && l.axisAngle != 0 && l.axisAngle != 90 && l.axisAngle != 270) {
    r.error = Reader::message("angle");
  }

  const QJsonObject marks = r.object(root, "marks");
  r.boolean(marks, "visible", l.marksVisible);
  r.font(marks, "font", l.marksFont);
  r.color(marks, "color", l.marksColor);

  const QJsonObject paging = r.object(root, "paging");
  r.integer(paging, "maxBarsPerPage", 0, 100000, l.maxBarsPerPage);
  r.integer(paging, "page", 1, 100000, l.page);

  // The single exit for faults in values: a partly filled look is discarded with the function's
  // local.
  if (!r.ok()) return refuse(r.error);
  return l;
}

}  // namespace qm
