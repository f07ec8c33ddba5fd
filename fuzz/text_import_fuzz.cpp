// Candidate text files: encoding detection, line splitting and decoding of
// arbitrary bytes. Splitting must account for every byte, decoding must give
// back exactly the bytes of the line or refuse it.
#include <QStringEncoder>

#include "candidates/text_import.h"
#include "fuzz_support.h"

namespace {

bool IsBreak(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qm::fuzz::InitApplication(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));

  const qm::TextEncoding enc = qm::DetectTextEncodingOf(text);
  QM_FUZZ_CHECK(!qm::TextEncodingName(enc).isEmpty());
  QM_FUZZ_CHECK(qm::DetectTextEncodingOf(text.first(qMin<qsizetype>(2, text.size()))) == enc);

  // The lines are consecutive slices of the text, separated by one break
  // each (CR LF, CR or LF), and hold no break themselves.
  const std::vector<QByteArrayView> lines = qm::SplitLines(text);
  qsizetype pos = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QByteArrayView line = lines[i];
    QM_FUZZ_CHECK(line.data() == text.data() + pos);
    for (const char c : line) QM_FUZZ_CHECK(!IsBreak(c));
    pos += line.size();
    if (pos == text.size()) {
      QM_FUZZ_CHECK(i + 1 == lines.size());
      break;
    }
    QM_FUZZ_CHECK(IsBreak(text[pos]));
    pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
  }
  QM_FUZZ_CHECK(pos == text.size());
  // A break at the very end adds no empty line; every other break does.
  qsizetype breaks = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++breaks;
    }
  }
  const bool openEnd = !text.isEmpty() && !IsBreak(text.back());
  QM_FUZZ_CHECK(qsizetype(lines.size()) == breaks + (openEnd ? 1 : 0));

  // Decoding a line either refuses it or round-trips to its bytes, and never
  // lets a control character other than TAB through.
  const qm::AnsiCodec codec = qm::ChooseAnsiCodec(text);
  QM_FUZZ_CHECK((codec == qm::AnsiCodec::Utf8) == text.isValidUtf8());
  QStringEncoder gb("GB18030");
  QM_FUZZ_CHECK(gb.isValid());
  std::vector<std::optional<QString>> decoded;
  for (const QByteArrayView line : lines) {
    std::optional<QString> s = qm::DecodeAnsiLine(line, codec);
    if (s) {
      for (const QChar c : *s) QM_FUZZ_CHECK(c.unicode() >= 0x20 || c == QLatin1Char('\t'));
      const QByteArray back =
          codec == qm::AnsiCodec::Utf8 ? s->toUtf8() : QByteArray(gb.encode(*s));
      // A byte-order mark at the start of a line is the one thing dropped.
      QByteArrayView rest = line;
      if (codec == qm::AnsiCodec::Utf8 && rest.startsWith("\xEF\xBB\xBF")) rest = rest.sliced(3);
      QM_FUZZ_CHECK(back == rest);
    }
    decoded.push_back(std::move(s));
  }

  // The whole-file reader gives the same lines up to the first refused one.
  const qm::AnsiLines all = qm::DecodeAnsiLines(text);
  size_t expectedCount = 0;
  while (expectedCount < decoded.size() && decoded[expectedCount]) ++expectedCount;
  QM_FUZZ_CHECK(size_t(all.lines.size()) == expectedCount);
  QM_FUZZ_CHECK(all.failedLine == (expectedCount < decoded.size() ? int(expectedCount) + 1 : 0));
  for (size_t i = 0; i < expectedCount; ++i)
    QM_FUZZ_CHECK(all.lines.at(qsizetype(i)) == *decoded[i]);
  return 0;
}
