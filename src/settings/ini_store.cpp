/*
 * Keeps a profile file as a list of text lines and finds, reads and changes single values by
 * scanning them. Each lookup goes through find, which first lets reload refresh the cached lines
 * if the file's size or time has changed. A write changes or inserts one line in a copy, then
 * saves the whole file or, inside a batch, leaves the result in the cache for commitBatch. Two
 * free functions check a settings file and rename a bad one.
 */
#include "settings/ini_store.h"

#include "db/file_write.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qm {

SettingsWriteError::SettingsWriteError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

IniStore::IniStore(QString path) : path_(std::move(path)) {}

bool IniStore::atomicWrite(const QString& path, const QByteArray& bytes) {
  return ReplaceFile(path, bytes);
}

QString IniStore::decodeBytes(const QByteArray& bytes) {
  QByteArray b = bytes;
  // A byte order mark left in place would stick to the first line, and a "[SYSTEM]" there would no
  // longer start with a bracket.
  if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
  // Line by line: one stray byte from another editor garbles only its own
  // line, not every title of the file.
  QString out;
  out.reserve(b.size());
  qsizetype start = 0;
  while (start < b.size()) {
    qsizetype end = start;
    while (end < b.size() && b.at(end) != '\n' && b.at(end) != '\r') ++end;
    const QByteArrayView line(b.constData() + start, end - start);
    // Stateless makes a character cut off at the end of the line count as an error instead of
    // waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (utf8.hasError()) {
      QStringDecoder gb("GB18030");
      // Latin-1 gives every byte a character, so the line survives even where Qt has no GB18030
      // decoder.
      text = gb.isValid() ? QString(gb.decode(line)) : QString::fromLatin1(line);
    }
    out += text;
    // The line break itself is ASCII in both encodings.
    while (end < b.size() && (b.at(end) == '\n' || b.at(end) == '\r'))
      out += QLatin1Char(b.at(end++));
    start = end;
  }
  return out;
}

void IniStore::reload() const {
  // Writes held by a batch are the newest state of the file.
  if (pending_) return;
  QFileInfo fi(path_);
  if (!fi.exists()) {
    lines_.clear();
    loaded_ = true;
    // No real file has size -1, so one that appears later is loaded at the next lookup.
    size_ = -1;
    stamp_ = QDateTime();
    return;
  }
  if (loaded_ && fi.size() == size_ && fi.lastModified() == stamp_) return;
  QFile f(path_);
  lines_.clear();
  if (f.open(QIODevice::ReadOnly)) {
    const QString text = decodeBytes(f.readAll());
    QString cur;
    for (int i = 0; i < text.size(); ++i) {
      const QChar c = text.at(i);
      if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        lines_ << cur;
        cur.clear();
        // CR, LF and CRLF each end one line; without the skip, CRLF would add an empty line after
        // each real one.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
          ++i;
      } else {
        cur += c;
      }
    }
    // Only text after the last break makes a further line. As save ends the file with a break,
    // repeated saves add no empty lines.
    if (!cur.isEmpty()) lines_ << cur;
  }
  size_ = fi.size();
  stamp_ = fi.lastModified();
  loaded_ = true;
}

namespace {

bool SectionName(const QString& line, QString* name) {
  const QString t = line.trimmed();
  if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
  }
  return false;
}

bool KeyOf(const QString& line, QString* key, QString* value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
  const int eq = line.indexOf(QLatin1Char('='));
  // A line without "=" or starting with it holds no key; it stays in the file but no lookup
  // matches it.
  if (eq <= 0) return false;
  *key = line.left(eq).trimmed();
  if (key->isEmpty()) return false;
  // Only the first "=" divides: "a=b=c" is key "a" with value "b=c".
  if (value) *value = line.mid(eq + 1).trimmed();
  return true;
}

}  // namespace

// Scans to the end even after a hit, because insertAt needs the last key line. With the header at
// index 3, keys at 4 and 5 and a blank at 6, insertAt is 6, so a new key lands before the blank.
int IniStore::find(const QString& section, const QString& key, int* sectionLine,
                   int* insertAt) const {
  reload();
  bool inSection = false;
  int found = -1;
  if (sectionLine) *sectionLine = -1;
  if (insertAt) *insertAt = -1;
  for (int i = 0; i < lines_.size(); ++i) {
    QString name;
    if (SectionName(lines_.at(i), &name)) {
      // A section that appears twice is searched in both places, while sectionLine keeps the first
      // header.
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      if (inSection && sectionLine && *sectionLine < 0) {
        *sectionLine = i;
        if (insertAt) *insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    QString k;
    if (KeyOf(lines_.at(i), &k, nullptr)) {
      if (insertAt && sectionLine && *sectionLine >= 0) *insertAt = i + 1;
      if (found < 0 && k.compare(key, Qt::CaseInsensitive) == 0) found = i;
    }
  }
  return found;
}

bool IniStore::valueExists(const QString& section, const QString& key) const {
  return find(section, key, nullptr, nullptr) >= 0;
}

QString IniStore::readString(const QString& section, const QString& key, const QString& def) const {
  const int i = find(section, key, nullptr, nullptr);
  if (i < 0) return def;
  QString k, v;
  KeyOf(lines_.at(i), &k, &v);
  // One matching pair of quotes is taken off; the size test keeps a value that is a single quote
  // mark.
  if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                        (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))))) {
    v = v.mid(1, v.size() - 2);
  }
  // At most 2047 bytes of a value are read back.
  QByteArray b = v.toUtf8();
  if (b.size() > 2047) {
    // The cut moves back to the start of a character. For 700 three-byte characters, byte 2047
    // lies inside one, so the cut becomes 2046 and 682 characters remain.
    int cut = 2047;
    while (cut > 0 && (uchar(b.at(cut)) & 0xC0) == 0x80) --cut;
    v = QString::fromUtf8(b.left(cut));
  }
  return v;
}

int IniStore::parseInteger(const QString& text, int def) {
  QString t = text.trimmed();
  if (t.isEmpty()) return def;
  bool neg = false;
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    neg = t.startsWith(QLatin1Char('-'));
    t = t.mid(1);
  }
  bool ok = false;
  qint64 v = 0;
  if (t.startsWith(QLatin1Char('$')) || t.startsWith(QStringLiteral("0x")) ||
      t.startsWith(QStringLiteral("0X"))) {
    const QString digits = t.startsWith(QLatin1Char('$')) ? t.mid(1) : t.mid(2);
    if (digits.isEmpty() || digits.size() > 8) return def;
    // Hexadecimal is a 32-bit pattern: FF00000F is the negative -16777201.
    const quint32 u = digits.toUInt(&ok, 16);
    if (!ok) return def;
    v = qint32(u);
  } else {
    // Checked by hand because toLongLong accepts a sign: "+-5" would otherwise pass as -5.
    for (QChar c : t) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return def;
    }
    v = t.toLongLong(&ok, 10);
    if (!ok) return def;
  }
  // The sign is applied in 64 bits, so -2147483648 is accepted while 2147483648 gives def.
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return def;
  return int(v);
}

int IniStore::readInteger(const QString& section, const QString& key, int def) const {
  const int i = find(section, key, nullptr, nullptr);
  if (i < 0) return def;
  QString k, v;
  KeyOf(lines_.at(i), &k, &v);
  return parseInteger(v, def);
}

std::optional<int> IniStore::readIntegerValue(const QString& section, const QString& key) const {
  const int i = find(section, key, nullptr, nullptr);
  if (i < 0) return std::nullopt;
  QString k, v;
  KeyOf(lines_.at(i), &k, &v);
  // Two defaults that differ tell a value that is no integer.
  const int a = parseInteger(v, 0);
  // "abc" gives 0 and then 1, so it is nullopt; a stored 0 gives 0 both times and is returned.
  if (a == 0 && parseInteger(v, 1) == 1) return std::nullopt;
  return a;
}

bool IniStore::readBool(const QString& section, const QString& key, bool def) const {
  // Any integer but 0 is true; a word such as "true" is no integer and gives def.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniStore::writeString(const QString& section, const QString& key, const QString& value) {
  int sectionLine = -1, insertAt = -1;
  // Always start from what is on disk, so that lines written by others stay.
  if (batch_ == 0) loaded_ = false;
  const int i = find(section, key, &sectionLine, &insertAt);
  // A copy is changed, so a failed save never leaves the new value in the cache.
  QStringList lines = lines_;
  // A value is one line: line breaks inside it would make keys of their own.
  QString v = value;
  v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QString line = key + QLatin1Char('=') + v;
  if (i >= 0) {
    QString k;
    KeyOf(lines.at(i), &k, nullptr);
    // The key keeps the spelling the file already has, whatever letter case the caller used.
    lines[i] = k + QLatin1Char('=') + v;
  } else if (sectionLine >= 0) {
    lines.insert(insertAt, line);
  } else {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
  }
  if (batch_ > 0) {
    lines_ = lines;
    // From here reload leaves lines_ alone, so later reads and writes of the batch build on this
    // one.
    pending_ = true;
    return;
  }
  save(lines);
}

// The whole file goes out as UTF-8 with CRLF, so lines read as GB18030 change encoding at the
// first write.
void IniStore::save(const QStringList& lines) {
  const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
  QString why;
  const bool written = writer_ ? writer_(path_, bytes) : ReplaceFile(path_, bytes, &why);
  // Cleared on success and failure alike, so the next lookup takes the file's real content.
  loaded_ = false;
  if (!written) {
    if (why.isEmpty()) why = QStringLiteral("无法保存文件“%1”。").arg(path_);
    throw SettingsWriteError(QStringLiteral("设置没有保存。") + why);
  }
}

void IniStore::beginBatch() {
  // Batches nest by count; only the outermost starts afresh from the disk.
  if (batch_++ == 0) {
    loaded_ = false;
    pending_ = false;
  }
}

void IniStore::commitBatch() {
  // An inner commit just lowers the count. The outermost one saves, and only if something was
  // written.
  if (batch_ == 0 || --batch_ > 0 || !pending_) return;
  // Cleared before save, which may throw: reload must then be free to read the file again.
  pending_ = false;
  save(lines_);
}

void IniStore::abandonBatch() {
  // Ends all nested levels at once, and the held lines go with the next reload.
  batch_ = 0;
  pending_ = false;
  loaded_ = false;
}

void IniStore::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniStore::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

SettingsFileCheck CheckSettingsFile(const QString& path) {
  using State = SettingsFileCheck::State;
  const QFileInfo fi(path);
  // exists() follows links, so a link to nothing needs the second test; it then fails to open and
  // is Unreadable, not Missing.
  if (!fi.exists() && !fi.isSymLink()) return {State::Missing, {}};
  if (fi.isDir()) return {State::Unreadable, QStringLiteral("它是一个文件夹，不是文件")};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return {State::Unreadable, QStringLiteral("无法打开（%1）").arg(f.errorString())};
  }
  const QByteArray bytes = f.readAll();
  // readAll returns what it got even after a failure; only error() tells.
  if (f.error() != QFileDevice::NoError) {
    return {State::Unreadable, QStringLiteral("无法读取（%1）").arg(f.errorString())};
  }
  // A text file holds no control bytes but tabs and line breaks (and the
  // end-of-file mark of old editors); random bytes hold many. A stray byte
  // of another code page garbles its own line only, and is no damage.
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up, as in Chinese text, would be negative and count as
    // control bytes.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != 0x1A) || u == 0x7F)
      return {State::Damaged, QStringLiteral("内容已损坏，不是设置文件")};
  }
  return {State::Fine, {}};
}

QString MoveSettingsFileAside(const QString& path, QString* error) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int i = 0; i < 100; ++i) {
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    // A name already taken in the same second gets "-1", then "-2", up to "-99".
    if (i > 0) aside += QStringLiteral("-%1").arg(i);
    if (QFileInfo::exists(aside)) continue;
    // A folder or a file alike: rename moves what is there, whole.
    if (QDir().rename(path, aside)) return aside;
    // A failed rename ends the search, as only taken names lead to another try.
    if (error) *error = QStringLiteral("无法改名（文件夹只读或没有权限）");
    return {};
  }
  if (error) *error = QStringLiteral("无法改名");
  return {};
}

}  // namespace qm
