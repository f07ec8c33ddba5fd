/*
 * Brings stored numbers into the ranges the program accepts and words a message for values it does
 * not take as they stand. The seat count has rules of its own in ReadSeats; the other keys share
 * one table. SettingsOutOfRange only reports and leaves the file as it is, and its messages must
 * name the same values the readers use.
 */
#include "settings/setting_ranges.h"

namespace qm {

namespace {

struct RangedKey {
  const IntKey& key;
  IntRange range;
  const char* label;  // as the settings dialog names it, UTF-8
};

const RangedKey kRangedKeys[] = {
    {keys::TopBtns, ranges::ButtonTop, "按钮位置（上）"},
    {keys::HeightBtns, ranges::ButtonHeight, "按钮高度"},
    {keys::Icon, ranges::GlyphLayout, "图标位置"},
    {keys::TransparentMode, ranges::TransparentMode, "透明模式"},
    {keys::Direction, ranges::Direction, "背景渐变色方向"},
};

QString StoredText(const Settings& s, const IntKey& key) {
  // Reads an integer key as text, so that a message can quote letters too.
  return s.read(TextKey{key.name, ""});
}

}  // namespace

int ReadSeats(const Settings& s) {
  if (!s.exists(keys::Seats.name)) return keys::Seats.def;
  const std::optional<int> v = s.readStored(keys::Seats);
  // -3, 0 and "abc" all give 0, while 1000 gives 999.
  if (!v || *v < 1) return 0;
  return qMin(*v, ranges::Seats.max);
}

QStringList SettingsOutOfRange(const Settings& s) {
  QStringList out;
  if (s.exists(keys::Seats.name)) {
    const std::optional<int> v = s.readStored(keys::Seats);
    const QString stored = StoredText(s, keys::Seats);
    if (!v || *v < 0) {
      out << QStringLiteral(
                 "应选人数（BDY=%1）不是有效的人数，按未设置处理，开始唱票前请在“设置”中填写。")
                 .arg(stored);
    } else if (*v > ranges::Seats.max) {
      out << QStringLiteral("应选人数（BDY=%1）超出 1～%2 的范围，按 %2 人计。")
                 .arg(stored)
                 .arg(ranges::Seats.max);
    }
  }
  for (const RangedKey& r : kRangedKeys) {
    // A missing key takes its default without a message.
    if (!s.exists(r.key.name)) continue;
    const std::optional<int> v = s.readStored(r.key);
    const QString label = QString::fromUtf8(r.label);
    const QString stored = StoredText(s, r.key);
    const QString name = QString::fromLatin1(r.key.name);
    if (!v) {
      // The same result as ReadInRange, where letters read as the default and are then bounded: 10
      // for top_btns.
      const int used = qBound(r.range.min, r.key.def, r.range.max);
      out << QStringLiteral("%1（%2=%3）不是整数，使用 %4。").arg(label, name, stored).arg(used);
    } else if (*v < r.range.min || *v > r.range.max) {
      out << QStringLiteral("%1（%2=%3）超出 %4～%5 的范围，使用 %6。")
                 .arg(label, name, stored)
                 .arg(r.range.min)
                 .arg(r.range.max)
                 .arg(qBound(r.range.min, *v, r.range.max));
    }
  }
  return out;
}

}  // namespace qm
