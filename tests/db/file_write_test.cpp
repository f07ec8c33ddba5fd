// Writing whole files on a failing disk: every file the program writes is
// either written whole or refused with a Chinese reason, and the file that
// was there before stays exactly as it was.
#include "db/file_write.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "db/database.h"
#include "documents/document_file.h"
#include "documents/exports.h"
#include "settings/ini_store.h"
#include "settings/settings.h"
#include "support/test_util.h"

using namespace qm;
using qm::test::ProgramFolder;
using qm::test::ReadAll;
using qm::test::WriteAll;

namespace {

// A disk that fails one step of every file write with the given error.
struct FailingStep {
  FailingStep(WriteStep failing, int error) {
    SetFileWriteHook([=](WriteStep s, const QString&) { return s == failing ? error : 0; });
  }
  ~FailingStep() { SetFileWriteHook({}); }
};

QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

int Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

const WriteStep kSteps[] = {WriteStep::Create, WriteStep::Write, WriteStep::Flush, WriteStep::Sync,
                            WriteStep::Rename};

}  // namespace

// qm.ini, an export and a document on a disk that fills up at each step in
// turn: the old bytes stay, no temporary file is left, the reason is 磁盘已满.
TEST(FileWrite, FullDiskAtAnyStepLeavesEveryFileAsItWas) {
  for (WriteStep step : kSteps) {
    SCOPED_TRACE(int(step));
    ProgramFolder pf;
    pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
    const QByteArray ini = "[SYSTEM]\r\nzcjs=0\r\nBDY=7\r\nTitle=第十届代表大会\r\n";
    WriteAll(pf.iniPath(), ini);
    const QString xls = pf.path() + QStringLiteral("计票结果_序号.xls");
    WriteAll(xls, "earlier export");
    const QStringList before = Entries(pf.path());
    Database db = pf.open();
    FailingStep disk(step, ENOSPC);

    Settings settings(pf.iniPath());
    try {
      settings.write(keys::RunEnded, true);
      ADD_FAILURE() << "settings written on a full disk";
    } catch (const SettingsWriteError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("磁盘已满"))) << e.message().toStdString();
    }
    EXPECT_EQ(ReadAll(pf.iniPath()), ini);
    EXPECT_FALSE(settings.read(keys::RunEnded));
    EXPECT_EQ(settings.read(keys::Seats), 7);

    try {
      ExportSummary(db, xls, SummaryOrder::ById);
      ADD_FAILURE() << "export written on a full disk";
    } catch (const ExportWriteError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("磁盘已满"))) << e.message().toStdString();
    }
    EXPECT_EQ(ReadAll(xls), QByteArray("earlier export"));

    QString why;
    EXPECT_EQ(SaveNewDocument("PK...", pf.path() + QStringLiteral("文档"), QStringLiteral("选票"),
                              QStringLiteral("docx"), QDateTime::currentDateTime(), &why),
              QString());
    EXPECT_TRUE(why.contains(QStringLiteral("磁盘已满"))) << why.toStdString();
    EXPECT_TRUE(Entries(pf.path() + QStringLiteral("文档")).isEmpty());
    EXPECT_EQ(Entries(pf.path()), before);  // no temporary file left behind
  }
}

// The reasons an operator can act on, in Chinese, naming the file.
TEST(FileWrite, RefusalsSayWhyInChinese) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("qm.ini"));
  WriteAll(path, "old");
  const struct {
    int error;
    const char* words;
  } cases[] = {{ENOSPC, "磁盘已满"},
               {EROFS, "磁盘只读"},
               {EACCES, "文件只读"},
               {EIO, "磁盘读写错误"},
               {EBUSY, "文件正被其他程序使用"}};
  for (const auto& c : cases) {
    FailingStep disk(WriteStep::Write, c.error);
    QString why;
    EXPECT_FALSE(ReplaceFile(path, "new", &why));
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.words))) << why.toStdString();
    EXPECT_TRUE(why.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
  }
}

// A settings file the owner made read-only is not replaced behind his back
// (a rename in a writable folder would go through).
TEST(FileWrite, ReadOnlyFileIsRefusedAndKept) {
  ProgramFolder pf;
  WriteAll(pf.iniPath(), "[SYSTEM]\r\nBDY=7\r\n");
  QFile::setPermissions(pf.iniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  Settings settings(pf.iniPath());
  try {
    settings.write(keys::Seats, 9);
    ADD_FAILURE() << "read-only file replaced";
  } catch (const SettingsWriteError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("文件只读"))) << e.message().toStdString();
  }
  EXPECT_EQ(ReadAll(pf.iniPath()), QByteArray("[SYSTEM]\r\nBDY=7\r\n"));
  EXPECT_TRUE(IsReadOnlyFile(pf.iniPath()));
}

// New files get the mode the umask gives, so a document in 文档 opens for
// the other users of the machine as a spreadsheet does; a replaced file
// keeps the mode its owner gave it.
TEST(FileWrite, NewFilesFollowTheUmaskReplacedFilesKeepTheirMode) {
  const mode_t old = ::umask(022);
  ProgramFolder pf;
  const QString doc =
      SaveNewDocument("PK", pf.path() + QStringLiteral("文档"), QStringLiteral("唱票报告"),
                      QStringLiteral("docx"), QDateTime::currentDateTime());
  ASSERT_FALSE(doc.isEmpty());
  EXPECT_EQ(Mode(doc), 0644);
  const QString xls = pf.path() + QStringLiteral("明细.xls");
  ASSERT_TRUE(ReplaceFile(xls, "xls"));
  EXPECT_EQ(Mode(xls), 0644);
  WriteAll(pf.iniPath(), "a");
  ::chmod(QFile::encodeName(pf.iniPath()).constData(), 0640);
  ASSERT_TRUE(ReplaceFile(pf.iniPath(), "b"));
  EXPECT_EQ(Mode(pf.iniPath()), 0640);
  EXPECT_EQ(ReadAll(pf.iniPath()), QByteArray("b"));
  ::umask(old);
}
