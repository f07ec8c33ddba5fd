#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace qm {

// A failed write of the settings file.
class SettingsWriteError : public std::runtime_error {
 public:
  explicit SettingsWriteError(const QString& message);
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A profile file ("[SECTION]" lines followed by key=value lines) with the
// semantics operators' files were written with: sections and keys matched
// without regard to letter case, the first of duplicate keys wins, integers
// in decimal or in hexadecimal after "$", "0x" or "0X", booleans read as
// integers, texts read back up to 2047 bytes. Every write goes to the file at
// once; the file is replaced atomically and every line the store does not
// own (comments, other sections, unknown keys) is kept.
class IniStore {
 public:
  // Writes the bytes to the path atomically; false on failure. Replaceable
  // so that tests can inject a failing disk; unset, the store writes through
  // ReplaceFile and reports its reason.
  using Writer = std::function<bool(const QString& path, const QByteArray& bytes)>;

  explicit IniStore(QString path);

  const QString& path() const { return path_; }

  QString readString(const QString& section, const QString& key, const QString& def) const;
  int readInteger(const QString& section, const QString& key, int def) const;
  bool readBool(const QString& section, const QString& key, bool def) const;
  bool valueExists(const QString& section, const QString& key) const;
  // The integer stored under the key; nullopt when the key is missing or its
  // value is no integer.
  std::optional<int> readIntegerValue(const QString& section, const QString& key) const;

  // Throw SettingsWriteError (a Chinese reason) on failure; the file then
  // stays as it was.
  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);

  // Writes between beginBatch and commitBatch are held in memory (reads see
  // them) and reach the file once, at commitBatch, which throws
  // SettingsWriteError on failure. abandonBatch drops them.
  void beginBatch();
  void commitBatch();
  void abandonBatch();

  void setWriter(Writer w) { writer_ = std::move(w); }
  static bool atomicWrite(const QString& path, const QByteArray& bytes);

  // Integer text by the profile rules; nullopt-like: ok=false when invalid.
  static int parseInteger(const QString& text, int def);
  // Each line that is valid UTF-8 is UTF-8, any other line GB18030.
  static QString decodeBytes(const QByteArray& bytes);

 private:
  void reload() const;
  // Index of the value line of key in section, or -1; *sectionEnd receives
  // the line after the section's last key line (or -1 without the section).
  int find(const QString& section, const QString& key, int* sectionLine, int* insertAt) const;

  QString path_;
  Writer writer_;
  // Writes the whole file; throws SettingsWriteError when it was not written.
  void save(const QStringList& lines);
  mutable QStringList lines_;
  mutable QDateTime stamp_;
  mutable qint64 size_ = -1;
  mutable bool loaded_ = false;
  int batch_ = 0;
  bool pending_ = false;
};

// What start-up finds where the settings file should be.
struct SettingsFileCheck {
  enum class State {
    Missing,     // no file: every setting reads its default
    Fine,        // a profile file
    Unreadable,  // a folder, or a file that cannot be opened or read
    Damaged,     // bytes no settings file holds (random bytes, a binary)
  };
  State state = State::Missing;
  QString reason;  // Chinese, for Unreadable and Damaged
  bool bad() const { return state == State::Unreadable || state == State::Damaged; }
};
SettingsFileCheck CheckSettingsFile(const QString& path);

// Renames a bad settings file to a name of its own beside it
// ("qm.ini.damaged-20240301-081500"), so that nothing of it is lost and a new
// one can take its place. Returns the new path, or an empty text with the
// reason in *error.
QString MoveSettingsFileAside(const QString& path, QString* error);

}  // namespace qm
