#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

// A text file that cannot be opened or read; the message says which and why.
class TextFileError : public std::runtime_error {
 public:
  explicit TextFileError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
  QString message;
};

// The encodings the import tells apart by the first two bytes of a file.
enum class TextEncoding { Ansi, Unicode, UnicodeBigEndian, Utf8 };

// "tfANSI", "tfUnicode", "tfUnicodeBigEndian", "tfUtf8".
QString TextEncodingName(TextEncoding e);

// Looks at the first two bytes only: FF FE is UTF-16 LE, FE FF UTF-16 BE,
// EF BB UTF-8 with a byte-order mark (the third byte is not checked);
// anything else, and fewer than two bytes, is 8-bit text.
TextEncoding DetectTextEncodingOf(QByteArrayView head);
// The same on a file, by name; throws TextFileError when it cannot be read.
QString DetectTextEncoding(const QString& path);

// Splits 8-bit text into lines. A line ends at CR LF, a lone LF or a lone
// CR; a break at the very end adds no empty line; empty lines are kept.
// Works on bytes: neither UTF-8 nor GB18030 uses CR or LF inside a character.
class LineSplitter {
 public:
  explicit LineSplitter(QByteArrayView text) : text_(text) {}
  // The next line without its break; false at the end.
  bool next(QByteArrayView* line);
  // Bytes consumed so far.
  qsizetype position() const { return pos_; }

 private:
  QByteArrayView text_;
  qsizetype pos_ = 0;
};
std::vector<QByteArrayView> SplitLines(QByteArrayView text);

// How 8-bit text is read here: a file that is valid UTF-8 throughout is
// UTF-8, anything else comes from a Chinese Windows code page (GB18030).
enum class AnsiCodec { Utf8, Gb18030 };
AnsiCodec ChooseAnsiCodec(QByteArrayView wholeText);

// One line as text; nullopt when the bytes are not readable text in the
// codec (an invalid or cut-off sequence, a NUL or another control character
// except TAB), which is what a binary or a UTF-16 file without a byte-order
// mark looks like.
std::optional<QString> DecodeAnsiLine(QByteArrayView line, AnsiCodec codec);

// The lines of a whole file up to the first unreadable one.
struct AnsiLines {
  QStringList lines;
  int failedLine = 0;  // 1-based number of the unreadable line; 0 when none
};
AnsiLines DecodeAnsiLines(QByteArrayView text);

// The lines of a candidate file in whatever encoding it is in: UTF-8 or
// UTF-16 (either byte order) after its byte-order mark, otherwise 8-bit text
// as DecodeAnsiLines reads it. Stops at the first line that is no readable
// text (a control character other than TAB, bytes invalid in the encoding).
AnsiLines DecodeTextLines(QByteArrayView bytes);

}  // namespace qm
