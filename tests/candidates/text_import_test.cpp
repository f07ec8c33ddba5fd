/*
 * Checks how the bytes of a text file become lines of names, in three steps tested apart:
 * detecting the encoding from the leading bytes, splitting at line breaks, and decoding lines that
 * carry no byte-order mark. Each test runs a table of small inputs, and the last one feeds in
 * arbitrary bytes. SplitLines is also the yardstick for the decoder, which may not return more
 * lines than it finds.
 */
#include "candidates/text_import.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/test_util.h"

namespace qm {
namespace {

// Takes ints because values above 0x7F may not fit a char without a cast, and a NUL among them
// does not end the array.
QByteArray B(std::initializer_list<int> bytes) {
  QByteArray b;
  for (int x : bytes) b.append(char(x));
  return b;
}

// Inputs shorter than two bytes, and pairs that are no mark such as FE FE, fall back to tfANSI.
TEST(DetectTextEncoding, LooksAtTheFirstTwoBytesOnly) {
  const struct {
    QByteArray head;
    const char* expected;
  } cases[] = {
      {B({0xFF, 0xFE, 'a', 0}), "tfUnicode"},
      {B({0xFE, 0xFF, 0, 'a'}), "tfUnicodeBigEndian"},
      {B({0xEF, 0xBB, 0xBF, 'a'}), "tfUtf8"},
      {B({0xEF, 0xBB, 'x'}), "tfUtf8"},                    // third byte not looked at
      {QByteArray("\xe5\xbc\xa0\xe4\xb8\x89"), "tfANSI"},  // UTF-8 without a mark
      {B({0xFF}), "tfANSI"},
      {QByteArray(), "tfANSI"},
      {B({0xFE, 0xFE}), "tfANSI"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head.toHex().toStdString());
    // The answer has to be the same from bytes in memory and from a file holding them.
    EXPECT_EQ(TextEncodingName(DetectTextEncodingOf(c.head)), QString::fromLatin1(c.expected));
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    test::WriteAll(path, c.head);
    EXPECT_EQ(DetectTextEncoding(path), QString::fromLatin1(c.expected));
  }
}

TEST(DetectTextEncoding, MissingFileIsAnErrorNamingIt) {
  try {
    DetectTextEncoding(QStringLiteral("/nonexistent/名单.txt"));
    // Reached only if nothing was thrown.
    FAIL() << "no error";
  } catch (const TextFileError& e) {
    EXPECT_TRUE(e.message.contains(QStringLiteral("名单.txt")));
  }
}

// A break ends a line and does not begin another: a lone line feed gives one empty line, two give
// two, and empty text gives none. CR LF counts as one break, so A CR CR LF B has two breaks and
// one empty line between.
TEST(LineSplitter, BreaksAtCrLfLfAndCrKeepingEmptyLines) {
  const struct {
    const char* text;
    QList<QByteArray> lines;
  } cases[] = {
      {"A\r\nB", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"A\n\rB", {"A", "", "B"}},  // LF then a lone CR: two breaks
      {"A\r\r\nB", {"A", "", "B"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"", {}},
      {" A \t", {" A \t"}},  // nothing trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QList<QByteArray> got;
    // The views do not own their bytes, so they are copied for the comparison.
    for (QByteArrayView v : SplitLines(c.text)) got << v.toByteArray();
    EXPECT_EQ(got, c.lines);
  }
}

TEST(DecodeAnsiLines, ReadsUtf8OrGb18030AndStopsAtTheFirstUnreadableLine) {
  const struct {
    QByteArray text;
    QStringList lines;
    int failedLine;
  } cases[] = {
      // GB18030 from a Chinese Windows machine: 张三, 李四
      {B({0xD5, 0xC5, 0xC8, 0xFD, '\r', '\n', 0xC0, 0xEE, 0xCB, 0xC4}),
       {QStringLiteral("张三"), QStringLiteral("李四")},
       0},
      // a four-byte GB18030 sequence (U+00DE)
      {B({0x81, 0x30, 0x89, 0x37}), {QStringLiteral("\u00DE")}, 0},
      {QByteArray("\xe5\xbc\xa0\xe4\xb8\x89\n\xe6\x9d\x8e\xe5\x9b\x9b"),
       {QStringLiteral("张三"), QStringLiteral("李四")},
       0},
      {QByteArray("A\tB\n'); drop table abc;--"),
       {QStringLiteral("A\tB"), QStringLiteral("'); drop table abc;--")},
       0},
      // a NUL byte (a UTF-16 file without its mark looks like this)
      {QByteArray("A\nB\0C\nD", 7), {QStringLiteral("A")}, 2},
      {B({'A', '\n', 0x01, 'B'}), {QStringLiteral("A")}, 2},
      // a GB18030 lead byte cut off by the line break
      {B({0xD5, 0xC5, '\n', 0xD5, '\n', 'C'}), {QStringLiteral("张")}, 2},
      {B({0x80}), {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toHex().toStdString());
    const AnsiLines got = DecodeAnsiLines(c.text);
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(got.failedLine, c.failedLine);
  }
}

TEST(DecodeAnsiLines, ArbitraryBytesNeverCrash) {
  // A cheap stand-in for a fuzzer: every prefix of a mixed byte soup.
  QByteArray soup;
  // As 131 is odd, the first 256 steps run through all 256 byte values, and 600 bytes repeat the
  // cycle more than twice.
  for (int i = 0; i < 600; ++i) soup.append(char((i * 131 + 7) % 256));
  // Lengths 0, 7, 14 and so on up to 595 cut the text at varying places, also within multi-byte
  // sequences.
  for (qsizetype n = 0; n <= soup.size(); n += 7) {
    const AnsiLines got = DecodeAnsiLines(QByteArrayView(soup).first(n));
    // The decoder may stop early and return fewer lines than there are, but never more.
    EXPECT_LE(got.lines.size(), SplitLines(QByteArrayView(soup).first(n)).size());
  }
}

}  // namespace
}  // namespace qm
