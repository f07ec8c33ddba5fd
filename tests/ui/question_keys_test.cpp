// The real question boxes answered from the keyboard: Y and N through the
// buttons' accelerators, Esc, Return, and keys held down from before the box
// opened.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "support/held_keys.h"
#include "ui/prompter.h"
#include "ui/translations.h"

namespace qm {
namespace {

using test::KeyboardTarget;
using test::PressKey;
using test::RepeatKey;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;

struct KeyCase {
  const char* what;
  Buttons buttons;
  Answer defaultAnswer;
  int repeatedBefore;  // a key held since before the box opened, or 0
  int key;             // then one fresh press
  Answer expected;
};

const KeyCase kKeyCases[] = {
    {"Y", Buttons::YesNo, Answer::No, 0, Qt::Key_Y, Answer::Yes},
    {"N", Buttons::YesNo, Answer::Yes, 0, Qt::Key_N, Answer::No},
    {"Esc on yes/no", Buttons::YesNo, Answer::Yes, 0, Qt::Key_Escape, Answer::No},
    {"Return takes the default", Buttons::YesNo, Answer::No, 0, Qt::Key_Return, Answer::No},
    {"Return on ok/cancel", Buttons::OkCancel, Answer::Ok, 0, Qt::Key_Return, Answer::Ok},
    {"Esc on ok/cancel", Buttons::OkCancel, Answer::Ok, 0, Qt::Key_Escape, Answer::Cancel},
    // A key held down when the box opens answers nothing; the next press does.
    {"held Return, then N", Buttons::YesNo, Answer::Yes, Qt::Key_Return, Qt::Key_N, Answer::No},
    {"held F9, then Y", Buttons::YesNo, Answer::No, Qt::Key_F9, Qt::Key_Y, Answer::Yes},
    {"held Y, then Esc", Buttons::YesNo, Answer::No, Qt::Key_Y, Qt::Key_Escape, Answer::No},
    {"held Return, then Esc", Buttons::OkCancel, Answer::Ok, Qt::Key_Return, Qt::Key_Escape,
     Answer::Cancel},
};

// Asks through the real box while a timer types at it, as the operator would.
struct Asked {
  Answer answer = Answer::Cancel;
  bool openAfterRepeats = false;
  QStringList buttons;
};

Asked AskWithKeys(QtPrompter& prompter, const KeyCase& c) {
  Asked out;
  QTimer::singleShot(50, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    for (const QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->isVisibleTo(box)) out.buttons << b->text();
    out.buttons.sort();
    if (c.repeatedBefore) RepeatKey(c.repeatedBefore, Qt::NoModifier, 8);
    QTest::qWait(200);  // a click from the keyboard lands after 100 ms
    out.openAfterRepeats = QApplication::activeModalWidget() == box;
    PressKey(KeyboardTarget(), c.key);
  });
  // Should the keys fail to answer, the box does not stay open for ever.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->done(-1);
  });
  giveUp.start(3000);
  out.answer = prompter.ask(QStringLiteral("选票人数为0，是否视为弃权票？"), QStringLiteral("提示"),
                            Prompter::Icon::Warning, c.buttons, c.defaultAnswer);
  return out;
}

const char* Name(Answer a) {
  switch (a) {
    case Answer::Ok:
      return "Ok";
    case Answer::Cancel:
      return "Cancel";
    case Answer::Yes:
      return "Yes";
    case Answer::No:
      return "No";
  }
  return "?";
}

void RunKeyCases(QtPrompter& prompter, const char* setting) {
  for (const KeyCase& c : kKeyCases) {
    const Asked a = AskWithKeys(prompter, c);
    EXPECT_EQ(Name(a.answer), std::string(Name(c.expected))) << setting << ": " << c.what;
    EXPECT_TRUE(a.openAfterRepeats) << setting << ": " << c.what;
    const QStringList expected =
        c.buttons == Buttons::YesNo
            ? QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}
            : QStringList{QStringLiteral("取消"), QStringLiteral("确定")};
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(a.buttons, sorted) << setting << ": " << c.what;
  }
}

TEST(QuestionKeysTest, RealBoxesAnswerYNEscAndIgnoreHeldKeys) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  window.activateWindow();
  QtPrompter prompter;
  prompter.setParentWidget(&window);

  // Where Qt's translation is missing the boxes name their buttons alike.
  RunKeyCases(prompter, "without Qt's translation");
  ASSERT_TRUE(LoadChineseTranslations()) << "qt6-translations-l10n is not installed";
  RunKeyCases(prompter, "with Qt's translation");
}

TEST(QuestionKeysTest, HeldReturnDoesNotAcceptTheInputBox) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  QtPrompter prompter;
  prompter.setParentWidget(&window);
  bool openAfterRepeats = false;
  QTimer::singleShot(50, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    RepeatKey(Qt::Key_Return, Qt::NoModifier, 8);
    QTest::qWait(150);
    openAfterRepeats = QApplication::activeModalWidget() == box;
    for (int key : {Qt::Key_1, Qt::Key_2, Qt::Key_Return}) PressKey(KeyboardTarget(), key);
  });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
  });
  giveUp.start(3000);
  const std::optional<QString> answer = prompter.input(
      QStringLiteral("请输入批量数量"), QStringLiteral("请输入相同选票的张数："), {});
  EXPECT_TRUE(openAfterRepeats);
  EXPECT_EQ(answer, std::optional<QString>(QStringLiteral("12")));
}

}  // namespace
}  // namespace qm
