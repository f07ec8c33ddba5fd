/*
 * Passes each typed key to the store's call for its type, under section SYSTEM. Parsing, caching
 * and file writes stay in the store; this layer adds the key's default, the conversion of names to
 * QString and the numbered names of the bar colours.
 */
#include "settings/settings.h"

namespace qm {

namespace {
const QString& Section() {
  static const QString s = QString::fromLatin1(kSection);
  return s;
}
}  // namespace

QString Settings::read(const TextKey& k) const {
  // The default is decoded as UTF-8 because it can hold Chinese, such as a font name.
  return store_.readString(Section(), QString::fromLatin1(k.name), QString::fromUtf8(k.def));
}
int Settings::read(const IntKey& k) const {
  return store_.readInteger(Section(), QString::fromLatin1(k.name), k.def);
}
bool Settings::read(const BoolKey& k) const {
  return store_.readBool(Section(), QString::fromLatin1(k.name), k.def);
}
std::optional<int> Settings::readStored(const IntKey& k) const {
  return store_.readIntegerValue(Section(), QString::fromLatin1(k.name));
}
std::optional<bool> Settings::readStored(const BoolKey& k) const {
  const std::optional<int> v = store_.readIntegerValue(Section(), QString::fromLatin1(k.name));
  // Keeps "no number stored" apart from false: "2" is true, "0" is false, "yes" is nullopt.
  if (!v) return std::nullopt;
  return *v != 0;
}
bool Settings::exists(const char* key) const {
  return store_.valueExists(Section(), QString::fromLatin1(key));
}
void Settings::write(const char* key, const QString& v) {
  store_.writeString(Section(), QString::fromLatin1(key), v);
}
void Settings::write(const char* key, int v) {
  store_.writeInteger(Section(), QString::fromLatin1(key), v);
}
void Settings::write(const char* key, bool v) {
  store_.writeBool(Section(), QString::fromLatin1(key), v);
}

bool Settings::hasBarColor(int i) const {
  // BarColor0 never meets the BarColor switch, since the store compares whole names.
  return store_.valueExists(Section(), QStringLiteral("BarColor%1").arg(i));
}
int Settings::barColor(int i, int def) const {
  return store_.readInteger(Section(), QStringLiteral("BarColor%1").arg(i), def);
}
void Settings::setBarColor(int i, int colour) {
  store_.writeInteger(Section(), QStringLiteral("BarColor%1").arg(i), colour);
}

}  // namespace qm
