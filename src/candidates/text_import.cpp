/*
 * Recognises how a text file is encoded and turns its bytes into lines, stopping at the first line
 * that is not readable text. DecodeTextLines is the widest entry: after a byte-order mark it
 * decodes the whole text and then splits it, otherwise DecodeAnsiLines splits the bytes first and
 * decodes line by line. In that second path the codec is chosen once from the whole text, so lines
 * of one file are not read in different encodings.
 */
#include "candidates/text_import.h"

#include <QFile>
#include <QStringDecoder>

namespace qm {

QString TextEncodingName(TextEncoding e) {
  switch (e) {
    case TextEncoding::Unicode:
      return QStringLiteral("tfUnicode");
    case TextEncoding::UnicodeBigEndian:
      return QStringLiteral("tfUnicodeBigEndian");
    case TextEncoding::Utf8:
      return QStringLiteral("tfUtf8");
    case TextEncoding::Ansi:
      // Leaves the switch for the final return, which also covers a value outside the enumeration.
      break;
  }
  return QStringLiteral("tfANSI");
}

TextEncoding DetectTextEncodingOf(QByteArrayView head) {
  if (head.size() < 2) return TextEncoding::Ansi;
  // char may be signed, in which case 0xFF would read as -1 and the comparisons below would fail.
  const auto b0 = static_cast<unsigned char>(head[0]);
  const auto b1 = static_cast<unsigned char>(head[1]);
  if (b0 == 0xFF && b1 == 0xFE) return TextEncoding::Unicode;
  if (b0 == 0xFE && b1 == 0xFF) return TextEncoding::UnicodeBigEndian;
  if (b0 == 0xEF && b1 == 0xBB) return TextEncoding::Utf8;
  return TextEncoding::Ansi;
}

QString DetectTextEncoding(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    throw TextFileError(QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString()));
  }
  const QByteArray head = f.read(2);
  return TextEncodingName(DetectTextEncodingOf(head));
}

bool LineSplitter::next(QByteArrayView* line) {
  const qsizetype n = text_.size();
  if (pos_ >= n) return false;
  const char* d = text_.data();
  qsizetype i = pos_;
  while (i < n && d[i] != '\n' && d[i] != '\r') ++i;
  *line = text_.sliced(pos_, i - pos_);
  if (i < n) {
    // CR LF counts as one break. For "a\r\nb" the scan stops at 1, skips to 3, and the next line
    // starts at "b"; without this step an empty line would appear between them.
    if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ++i;
    ++i;
  }
  pos_ = i;
  return true;
}

// The views point into text, so its bytes have to stay alive as long as the result is used.
std::vector<QByteArrayView> SplitLines(QByteArrayView text) {
  std::vector<QByteArrayView> out;
  LineSplitter s(text);
  QByteArrayView line;
  while (s.next(&line)) out.push_back(line);
  return out;
}

AnsiCodec ChooseAnsiCodec(QByteArrayView wholeText) {
  return wholeText.isValidUtf8() ? AnsiCodec::Utf8 : AnsiCodec::Gb18030;
}

std::optional<QString> DecodeAnsiLine(QByteArrayView line, AnsiCodec codec) {
  bool ascii = true;
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && u != '\t') return std::nullopt;
    if (u >= 0x80) ascii = false;
  }
  // Pure ASCII reads the same in both codecs, so such lines skip the decoder.
  if (ascii) return QString::fromLatin1(line);
  if (codec == AnsiCodec::Utf8) {
    // The whole file was checked when the codec was chosen; a line of it is
    // valid on its own because lines never split a character.
    if (!line.isValidUtf8()) return std::nullopt;
    return QString::fromUtf8(line);
  }
  // A fresh decoder per line: an error flag would otherwise stick.
  QStringDecoder dec("GB18030", QStringConverter::Flag::Stateless);
  QString s = dec.decode(line);
  if (dec.hasError()) return std::nullopt;
  return s;
}

AnsiLines DecodeAnsiLines(QByteArrayView text) {
  AnsiLines out;
  const AnsiCodec codec = ChooseAnsiCodec(text);
  LineSplitter s(text);
  QByteArrayView line;
  while (s.next(&line)) {
    std::optional<QString> t = DecodeAnsiLine(line, codec);
    if (!t) {
      // The failing line is not stored, so after two good lines the number is 3.
      out.failedLine = int(out.lines.size()) + 1;
      break;
    }
    out.lines << *t;
  }
  return out;
}

namespace {

// Lines of decoded text, broken as LineSplitter breaks bytes.
AnsiLines SplitDecoded(const QString& text) {
  AnsiLines out;
  qsizetype pos = 0;
  const qsizetype n = text.size();
  while (pos < n) {
    qsizetype i = pos;
    while (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r')) ++i;
    const QString line = text.mid(pos, i - pos);
    for (const QChar c : line) {
      // The replacement character marks a sequence the decoder could not read, so it ends the
      // reading just as a control character does.
      if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c == QChar::ReplacementCharacter) {
        out.failedLine = int(out.lines.size()) + 1;
        return out;
      }
    }
    out.lines << line;
    if (i < n) {
      if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
      ++i;
    }
    pos = i;
  }
  return out;
}

}  // namespace

AnsiLines DecodeTextLines(QByteArrayView bytes) {
  std::optional<QStringConverter::Encoding> encoding;
  qsizetype mark = 0;
  // Asks for the full three-byte mark, unlike DetectTextEncodingOf; a file with EF BB and another
  // third byte is read as 8-bit text.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    encoding = QStringConverter::Utf8;
    mark = 3;
  } else if (bytes.startsWith("\xFF\xFE")) {
    encoding = QStringConverter::Utf16LE;
    mark = 2;
  } else if (bytes.startsWith("\xFE\xFF")) {
    encoding = QStringConverter::Utf16BE;
    mark = 2;
  }
  if (!encoding) return DecodeAnsiLines(bytes);
  // Invalid sequences become U+FFFD, which stops the reading at their line.
  QStringDecoder dec(*encoding, QStringConverter::Flag::Stateless);
  // The mark is cut off first so that it cannot end up as an invisible character in the first
  // line.
  QString text = dec.decode(bytes.sliced(mark));
  if (dec.hasError() && !text.contains(QChar::ReplacementCharacter))
    text += QChar::ReplacementCharacter;  // a cut-off last character
  return SplitDecoded(text);
}

}  // namespace qm
