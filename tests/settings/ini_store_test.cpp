#include <gtest/gtest.h>

#include <QDir>
#include <QStringEncoder>

#include "settings/colors.h"
#include "settings/ini_store.h"
#include "settings/settings.h"
#include "support/test_util.h"

using namespace qm;
using qm::test::ReadAll;
using qm::test::WriteAll;

namespace {
struct Folder {
  QTemporaryDir dir;
  QString ini() const { return dir.path() + QStringLiteral("/qm.ini"); }
};
}  // namespace

TEST(IniStore, IntegerValueRules) {
  struct {
    const char* text;
    int expected;
  } cases[] = {
      {"10", 10},
      {"0x0A", 10},
      {"0X0a", 10},
      {"$A", 10},
      {"-16777201", -16777201},
      {"$FF00000F", -16777201},
      {" 7 ", 7},
      {"abc", 5},
      {"", 5},
      {"12abc", 5},
      {"99999999999", 5},
      {"0x", 5},
      {"$123456789", 5},
      {"+3", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IniStore::parseInteger(QString::fromUtf8(c.text), 5), c.expected) << c.text;
  }
}

TEST(IniStore, KeysMatchWithoutCaseAndTheFileKeepsEverythingElse) {
  Folder f;
  WriteAll(f.ini(),
           "; a comment\r\n[Other]\r\nBDY=99\r\n[system]\r\nShowNo=1\r\nBDY=$A\r\nbdy=3\r\n"
           "garbage line without equals\r\n\x01\x02\xff "
           "binary\r\nFontName_lbls=@黑体\r\nCheckall=2\r\n");
  Settings s(f.ini());
  EXPECT_TRUE(s.read(keys::ShowBallotNumber));  // written ShowNo, read Showno
  EXPECT_EQ(s.read(keys::Seats), 10);  // the first of duplicate keys wins; section Other ignored
  EXPECT_TRUE(s.read(keys::SelectAllByDefault));  // any non-zero integer is true
  // Written as FontName_lbls, read as FontName_Lbls. The binary line is
  // decoded on its own; the UTF-8 line after it keeps its Chinese.
  EXPECT_EQ(s.read(keys::FontNameLbls), QStringLiteral("@黑体"));
  EXPECT_EQ(s.read(keys::MarginBottom), 140);
  s.write(keys::MarginBottom, 150);
  const QByteArray after = ReadAll(f.ini());
  EXPECT_TRUE(after.contains("; a comment"));
  EXPECT_TRUE(after.contains("[Other]\r\nBDY=99"));
  EXPECT_TRUE(after.contains("garbage line without equals"));
  EXPECT_TRUE(after.contains("bdy=3"));
  EXPECT_EQ(s.read(keys::MarginBottom), 150);
  s.write(writekeys::ShowBallotNumber, false);
  EXPECT_FALSE(s.read(keys::ShowBallotNumber));
  EXPECT_FALSE(ReadAll(f.ini()).contains("Showno="));  // the existing spelling is kept
}

TEST(IniStore, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  Folder f;
  Settings s(f.ini());
  EXPECT_EQ(s.read(keys::Seats), 5);
  EXPECT_TRUE(s.read(keys::RunEnded));
  EXPECT_EQ(s.read(keys::Title), QStringLiteral("启明软件选举计票工具"));
  EXPECT_EQ(s.read(keys::TitleDialog), QString());
  EXPECT_EQ(s.read(keys::HeightBtns), 50);
  EXPECT_EQ(s.read(keys::HeightBtnsDialog), 45);
  EXPECT_FALSE(s.read(keys::BarColorMode));
  EXPECT_TRUE(s.read(keys::BarColorModeDialog));
  EXPECT_EQ(s.read(keys::BtnsColor), kClBtnFace);
  s.write(keys::RunEnded, false);
  EXPECT_EQ(ReadAll(f.ini()), QByteArray("[SYSTEM]\r\nzcjs=0\r\n"));
  s.write(keys::Title, QStringLiteral("第十届代表大会"));
  EXPECT_EQ(Settings(f.ini()).read(keys::Title),
            QStringLiteral("第十届代表大会"));  // UTF-8 round trip
}

TEST(IniStore, ReadsGb18030FilesFromOtherStations) {
  Folder f;
  QStringEncoder gbk("GB18030");
  WriteAll(f.ini(), QByteArray("[SYSTEM]\r\nTitle=") +
                        QByteArray(gbk.encode(QStringLiteral("选举大会"))) + "\r\n");
  EXPECT_EQ(Settings(f.ini()).read(keys::Title), QStringLiteral("选举大会"));
}

// One line from a GB18030 editor among UTF-8 lines: each line is read in its
// own encoding, and a write stores all of them as UTF-8 without garbling.
TEST(IniStore, MixedEncodingsAreDecodedLineByLine) {
  Folder f;
  QStringEncoder gbk("GB18030");
  WriteAll(f.ini(), QByteArray("[SYSTEM]\r\nTitle=第十届代表大会\r\nSubTitle=") +
                        QByteArray(gbk.encode(QStringLiteral("选举大会"))) + "\r\nBDY=7\r\n");
  Settings s(f.ini());
  EXPECT_EQ(s.read(keys::Title), QStringLiteral("第十届代表大会"));
  EXPECT_EQ(s.read(keys::SubTitle), QStringLiteral("选举大会"));
  s.write(keys::Seats, 9);
  EXPECT_EQ(ReadAll(f.ini()),
            QByteArray("[SYSTEM]\r\nTitle=第十届代表大会\r\nSubTitle=选举大会\r\nBDY=9\r\n"));
}

TEST(IniStore, LongTextsAreCutAt2047Bytes) {
  Folder f;
  WriteAll(f.ini(), "[SYSTEM]\r\nTitle=" + QByteArray(5000, 'x') + "\r\n");
  EXPECT_EQ(Settings(f.ini()).read(keys::Title).size(), 2047);
}

TEST(IniStore, FailedWriteReportsTheFileAndKeepsTheOldOne) {
  Folder f;
  WriteAll(f.ini(), "[SYSTEM]\r\nBDY=7\r\n");
  Settings s(f.ini());
  s.store().setWriter([](const QString&, const QByteArray&) { return false; });
  try {
    s.write(keys::Seats, 9);
    FAIL() << "no error";
  } catch (const SettingsWriteError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("设置没有保存。无法保存文件“%1”。").arg(f.ini()));
  }
  EXPECT_EQ(s.read(keys::Seats), 7);
  EXPECT_EQ(ReadAll(f.ini()), QByteArray("[SYSTEM]\r\nBDY=7\r\n"));
  // A folder that does not exist fails the real writer as well.
  Settings missing(f.dir.path() + QStringLiteral("/no/such/dir/qm.ini"));
  EXPECT_THROW(missing.write(keys::Seats, 1), SettingsWriteError);
}

// Start-up sets aside only what no settings file looks like: files from
// other editors and stations (GB18030, a byte-order mark, comments, an
// end-of-file mark) are fine; random bytes, a NUL, a folder are not.
TEST(IniStore, CheckSettingsFileTellsDamageFromOtherEditors) {
  using State = SettingsFileCheck::State;
  QStringEncoder gbk("GB18030");
  const struct {
    const char* name;
    QByteArray bytes;
    State state;
  } cases[] = {
      {"gb18030", "[SYSTEM]\r\nTitle=" + QByteArray(gbk.encode(QStringLiteral("第十届"))) + "\r\n",
       State::Fine},
      {"utf-8 with mark and comment", "\xEF\xBB\xBF; 说明\n[SYSTEM]\nBDY=3\n\t\n", State::Fine},
      {"end-of-file mark", "[SYSTEM]\r\nBDY=3\r\n\x1A", State::Fine},
      {"empty", "", State::Fine},
      {"nul", QByteArray("[SYSTEM]\r\nBDY=3\0\r\n", 16), State::Damaged},
      {"a stray byte", "[SYSTEM]\r\nTitle=Caf\xE9\r\nBDY=3\r\n", State::Fine},
      {"random bytes", QByteArray("\x8F\x03\xD1\x1B\x7F\xA0", 6), State::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    WriteAll(f.ini(), c.bytes);
    const SettingsFileCheck check = CheckSettingsFile(f.ini());
    EXPECT_EQ(check.state, c.state);
    EXPECT_EQ(check.reason.isEmpty(), c.state == State::Fine);
  }
  Folder f;
  EXPECT_EQ(CheckSettingsFile(f.ini()).state, State::Missing);
  ASSERT_TRUE(QDir().mkdir(f.ini()));
  EXPECT_EQ(CheckSettingsFile(f.ini()).state, State::Unreadable);
}

TEST(Colors, PlatformEncoding) {
  EXPECT_EQ(ColorFromInt(255), QColor(255, 0, 0));
  EXPECT_EQ(ColorFromInt(16711680), QColor(0, 0, 255));
  EXPECT_EQ(ColorFromInt(kClBtnFace), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(ColorToInt(QColor(0x12, 0x34, 0x56)), 0x563412);
  EXPECT_EQ(ColorToInt(ColorFromInt(0x563412)), 0x563412);
}
