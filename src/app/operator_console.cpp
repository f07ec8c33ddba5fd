#include "app/operator_console.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <utility>

#include "app/about_dialog.h"
#include "app/background_commands.h"
#include "app/projector_screens.h"
#include "dialogs/guarded.h"
#include "db/file_write.h"
#include "db/schema.h"
#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "display/projector_miniature.h"
#include "display/results_chart.h"
#include "display/station_row.h"
#include "settings/setting_ranges.h"
#include "ui/background_work.h"

namespace qm {

namespace {
const QString kSeatsLostText =
    QStringLiteral("设置文件中没有这次唱票的应选人数。请先在“设置”中填写应选人数，再继续唱票。");
}  // namespace

OperatorConsole::OperatorConsole(const QString& programDir, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), programDir_(programDir), prompter_(prompter) {
  setWindowTitle(kAppTitle);
  const QString dbPath = programDir_ + QString::fromLatin1(kDatabaseFileName);
  const QString problem = CheckElectionFile(dbPath);
  if (!problem.isEmpty()) throw StartupError(problem + QStringLiteral("\n程序无法启动。"));
  // A file that cannot be written would fail only later, in the middle of a
  // run (or after the ballots were dropped): it stops the start instead.
  const QString iniPath = programDir_ + QString::fromLatin1(kSettingsFileName);
  // A settings file that cannot be read goes aside whole, and a new one
  // takes its place; the run it recorded is asked about at start-up.
  if (const SettingsFileCheck ini = CheckSettingsFile(iniPath); ini.bad()) {
    QString why;
    const QString aside = MoveSettingsFileAside(iniPath, &why);
    settingsFileNotice_ =
        aside.isEmpty()
            ? QStringLiteral(
                  "设置文件“%1”无法读取：%2。\n它也无法改名保存（%3），本次使用默认设置。")
                  .arg(QDir::toNativeSeparators(iniPath), ini.reason, why)
            : QStringLiteral(
                  "设置文件“%1”无法读取：%2。\n原文件已改名保存为“%3”，本次使用默认设置。")
                  .arg(QDir::toNativeSeparators(iniPath), ini.reason, QFileInfo(aside).fileName());
  }
  for (const QString& file : {dbPath, iniPath}) {
    if (IsReadOnlyFile(file)) {
      throw StartupError(
          QStringLiteral(
              "文件“%1”是只读的，选票和设置无法保存。请取消它的只读属性后再启动。\n程序无法启动。")
              .arg(QDir::toNativeSeparators(file)));
    }
  }
  settings_ = std::make_unique<Settings>(iniPath);
  try {
    session_ = std::make_unique<CountingSession>(Database::open(dbPath), *settings_);
  } catch (const DbError& e) {
    throw StartupError(
        QStringLiteral("无法打开数据库文件“%1”：%2\n程序无法启动。").arg(dbPath, e.message()));
  }

  movePointer = [](const QPoint& p) { QCursor::setPos(p); };

  for (QTimer* t : {&buttonRebuildTimer, &nameFontTimer, &barColorLoadTimer})
    t->setSingleShot(true);
  // The timers are the window's children, found by name like its widgets.
  for (auto [t, name] : {std::pair<QTimer*, const char*>{&buttonRebuildTimer, "buttonRebuildTimer"},
                         {&nameFontTimer, "nameFontTimer"},
                         {&barColorLoadTimer, "barColorLoadTimer"}}) {
    t->setParent(this);
    t->setObjectName(QString::fromLatin1(name));
  }
  buttonRebuildTimer.setInterval(1000);
  nameFontTimer.setInterval(700);
  barColorLoadTimer.setInterval(50);
  connect(&buttonRebuildTimer, &QTimer::timeout, this,
          [this] { guard([this] { rebuildMarkButtons(); }); });
  connect(&nameFontTimer, &QTimer::timeout, this, [this] { guard([this] { fitNameFont(); }); });
  connect(&barColorLoadTimer, &QTimer::timeout, this,
          [this] { guard([this] { applyStoredBarColors(); }); });

  buildControls();
  buildMenu();
  setupTypedNumber();
  watchScreens();
  resultsChart->setBars({});
  connect(session_.get(), &CountingSession::changed, this,
          [this](CountingSession::Changes what) { render(what); });
  render(CountingSession::TallyChanged | CountingSession::CommandsChanged);
}

OperatorConsole::~OperatorConsole() {
  for (QTimer* t : {&buttonRebuildTimer, &nameFontTimer, &barColorLoadTimer, &typedNumberTimer})
    t->stop();
}

void OperatorConsole::guard(const std::function<void()>& f) {
  RunGuarded(prompter_, f);
}

void OperatorConsole::reloadCandidates() {
  session_->reload();
}

void OperatorConsole::buildControls() {
  projector = new ProjectorView(this);
  resultsChart = projector->chart();

  resultsChart->setToolTip(QStringLiteral("双击可修改"));
  connect(resultsChart, &ResultsChart::doubleClicked, this,
          [this] { guard([this] { editChartLook(); }); });
  connect(resultsChart, &ResultsChart::barClicked, this,
          [this](int i) { guard([this, i] { chooseBarColor(i); }); });
  connect(resultsChart, &ResultsChart::afterDraw, this, [this] { chartDrawn(); });

  confirmButton = new MarkButton(this);
  confirmButton->setObjectName(QStringLiteral("confirmButton"));
  confirmButton->setCaptionOnly(true);
  confirmButton->setText(QStringLiteral("确定"));
  confirmButton->setToolTip(QStringLiteral("CTRL+F9聚焦于此\r\n           F9直接确定"));
  confirmButton->setCheckable(true);
  confirmButton->setFocusPolicy(Qt::StrongFocus);
  // It stands at the head of the projector's info row.
  projector->setLeadWidget(confirmButton);
  confirmButton->hide();
  // A click leaves the button pressed; only a completed confirmation
  // releases it.
  // A batch is asked for when Ctrl was held in the click or key event that
  // confirmed, never from the keyboard's state when the handler runs.
  confirmButton->installEventFilter(this);
  connect(confirmButton, &QAbstractButton::clicked, this, [this] {
    const bool batch = confirmModifiers_.testFlag(Qt::ControlModifier);
    confirmModifiers_ = Qt::NoModifier;
    if (RefusedWhileWorking(*this, confirmAction)) {
      confirmButton->setChecked(false);
      return;
    }
    // The second click of a double click, on a ballot nobody has touched
    // since the last one was stored, is not a new ballot: it would store
    // an empty one (or ask whether to, with 是 ready for a reflex Enter).
    if (confirmByMouse_ && sinceStored_.isValid() &&
        sinceStored_.elapsed() < QApplication::doubleClickInterval() && !session_->draftTouched()) {
      confirmButton->setChecked(false);
      return;
    }
    confirmButton->setChecked(true);
    guard([this, batch] { confirmBallot(batch); });
  });

  // Presenter mode: the miniature and the band of buttons under it.
  miniature_ = new ProjectorMiniature(this);
  miniature_->hide();
  buttonBand_ = new QWidget(this);
  buttonBand_->setObjectName(QStringLiteral("buttonBand"));
  buttonBand_->hide();
  screens_ = new ProjectorScreens(*this, *projector);
  connect(screens_, &ProjectorScreens::placed, this,
          [this](bool on) { projectorPlaced(on); });
  connect(screens_, &ProjectorScreens::screenChosen, this, [this](const QString& name) {
    guard([this, name] { settings_->write(keys::ProjectorScreen, name); });
  });
  placeProjector();
}

void OperatorConsole::placeProjector() {
  if (!projector || presenting()) return;
  projector->setGeometry(rect());
  projector->relayout();
}

void OperatorConsole::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The projector follows the new size (its info row keeps every count in
  // sight); every button stays under its own bar.
  layoutConsole();
}

QAction* OperatorConsole::addCommand(QMenu* menu, const QString& caption, const QKeySequence& keys,
                                std::function<void()> handler) {
  auto* a = new QAction(caption, this);
  if (!keys.isEmpty()) a->setShortcut(keys);
  // A held key acts once: its repeats neither confirm ballots nor step marks
  // nor undo one ballot after another.
  a->setAutoRepeat(false);
  a->setShortcutContext(Qt::WindowShortcut);
  if (menu) menu->addAction(a);
  addAction(a);  // shortcuts work while the window is active
  connect(a, &QAction::triggered, this, [this, a, handler] { runCommand(a, handler); });
  return a;
}

void OperatorConsole::runCommand(QAction* a, const std::function<void()>& handler) {
  // A hidden or disabled command does nothing, also by its shortcut key;
  // while a ballot is being stored, nothing else runs.
  if (!a->isVisible() || !a->isEnabled() || session_->storing()) return;
  if (RefusedWhileWorking(*this, a)) return;
  guard(handler);
}

void OperatorConsole::buildMenu() {
  commandMenu = new QMenu(this);
  commandMenu->setObjectName(QStringLiteral("commandMenu"));
  startRunAction = addCommand(commandMenu, QStringLiteral("开始唱票"),
                              QKeySequence(Qt::CTRL | Qt::Key_S), [this] { startRun(); });
  candidatesMenu = commandMenu->addMenu(QStringLiteral("候/另选人"));
  addCandidateAction = addCommand(candidatesMenu, QStringLiteral("添加候选人"),
                                  QKeySequence(Qt::CTRL | Qt::Key_A), [this] { addCandidate(0); });
  addWriteInAction = addCommand(candidatesMenu, QStringLiteral("添加另选人"),
                                QKeySequence(Qt::CTRL | Qt::Key_B), [this] { addCandidate(1); });
  editCandidatesAction =
      addCommand(candidatesMenu, QStringLiteral("编辑"), {}, [this] { editCandidates(); });
  settingsAction = addCommand(commandMenu, QStringLiteral("设置"), {}, [this] { openSettings(); });
  electionFactsAction =
      addCommand(commandMenu, QStringLiteral("选举信息"), {}, [this] { openElectionFacts(); });
  clearCountsAction =
      addCommand(commandMenu, QStringLiteral("清零"), {}, [this] { clearCounts(); });
  undoLastBallotAction =
      addCommand(commandMenu, QStringLiteral("撤销最后一票"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                 [this] { undoLastBallot(); });
  endRunAction = addCommand(commandMenu, QStringLiteral("结束唱票"),
                            QKeySequence(Qt::CTRL | Qt::Key_E), [this] { endRun(); });

  exportMenu = commandMenu->addMenu(QStringLiteral("导出"));
  QMenu* n4 = exportMenu->addMenu(QStringLiteral("汇总"));
  exportSummaryByNumberAction =
      addCommand(n4, QStringLiteral("按序号"), {}, [this] { exportSummary(0); });
  exportSummaryByVotesAction =
      addCommand(n4, QStringLiteral("按得票数"), {}, [this] { exportSummary(1); });
  QMenu* n7 = exportMenu->addMenu(QStringLiteral("明细"));
  exportBallotDetailsAction =
      addCommand(n7, QStringLiteral("唱票明细"), {}, [this] { exportBallotDetails(); });
  exportDetailStatisticsAction =
      addCommand(n7, QStringLiteral("明细统计"), {}, [this] { exportDetailStatistics(); });
  QMenu* report = exportMenu->addMenu(QStringLiteral("生成报告"));
  reportByNumberAction =
      addCommand(report, QStringLiteral("按序号"), {}, [this] { makeReport(0); });
  reportByVotesAction =
      addCommand(report, QStringLiteral("按得票数"), {}, [this] { makeReport(1); });
  makeBallotPaperAction =
      addCommand(exportMenu, QStringLiteral("生成选票"), {}, [this] { makeBallotPaper(); });

  chartMenu = commandMenu->addMenu(QStringLiteral("柱状图"));
  // 单柱颜色 explains itself in its tooltip, which a menu hides by default.
  chartMenu->setToolTipsVisible(true);
  saveChartTemplateAction =
      addCommand(chartMenu, QStringLiteral("保存模板"), {}, [this] { saveChartTemplate(); });
  loadChartTemplateAction =
      addCommand(chartMenu, QStringLiteral("加载模板"), {}, [this] { loadChartTemplate(); });
  barColorAction =
      addCommand(chartMenu, QStringLiteral("单柱颜色"), {}, [this] { toggleBarColorMode(); });
  barColorAction->setCheckable(true);
  barColorAction->setToolTip(QStringLiteral("选中后单击各柱选择颜色，取消选中保存"));
  barColorAction->setVisible(false);
  tableViewAction = addCommand(chartMenu, QStringLiteral("表格显示"),
                               QKeySequence(Qt::CTRL | Qt::Key_T), [this] { toggleTableView(); });
  tableViewAction->setCheckable(true);

  systemMenu = commandMenu->addMenu(QStringLiteral("系统"));
  minimizeAction = addCommand(systemMenu, QStringLiteral("最小化"),
                              QKeySequence(Qt::CTRL | Qt::Key_M), [this] { minimizeWindow(); });
  aboutAction = addCommand(systemMenu, QStringLiteral("关于"), QKeySequence(Qt::SHIFT | Qt::Key_F1),
                           [this] { showAbout(); });
  mergeStationAction =
      addCommand(systemMenu, QStringLiteral("合并mdb文件"), {}, [this] { mergeStation(); });
  mergeRecordsAction =
      addCommand(systemMenu, kMergeRecordsTitle, {}, [this] { showMergeRecords(); });
  checkCountsAction = addCommand(systemMenu, kCountCheckTitle, {}, [this] { checkCounts(); });
  networkAction = addCommand(systemMenu, QStringLiteral("联网计票"), {}, [this] { openNetwork(); });
  swapScreensAction = addCommand(systemMenu, QStringLiteral("交换投影屏幕"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P), [this] { swapScreens(); });
  swapScreensAction->setEnabled(false);
  helpAction = addCommand(systemMenu, QStringLiteral("帮助"), {}, [this] { showHelp(); });
  closeAction = addCommand(systemMenu, QStringLiteral("关闭"), QKeySequence(Qt::ALT | Qt::Key_F4),
                           [this] { closeProgram(); });

  // Keyboard actions outside the menu.
  focusConfirmAction = addCommand(nullptr, QString(), QKeySequence(Qt::CTRL | Qt::Key_F9),
                                  [this] { focusConfirmButton(); });
  // F9 alone is never a batch, whatever is held by the time it is handled.
  confirmAction =
      addCommand(nullptr, QString(), QKeySequence(Qt::Key_F9), [this] { confirmBallot(false); });
  const Qt::Key digits[10] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                              Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
  for (int i = 0; i < 20; ++i) {
    const Qt::KeyboardModifier mod = i < 10 ? Qt::ControlModifier : Qt::AltModifier;
    const int tag = i;
    digitActions.push_back(addCommand(nullptr, QString(), QKeySequence(mod | digits[i % 10]),
                                      [this, tag] { cycleMarkByKey(tag); }));
    digitActions.back()->setObjectName(QStringLiteral("digitAction%1").arg(i));
  }

  // Every command and menu is found by its name.
  const std::pair<QObject*, const char*> named[] = {
      {startRunAction, "startRunAction"},
      {candidatesMenu, "candidatesMenu"},
      {addCandidateAction, "addCandidateAction"},
      {addWriteInAction, "addWriteInAction"},
      {editCandidatesAction, "editCandidatesAction"},
      {settingsAction, "settingsAction"},
      {electionFactsAction, "electionFactsAction"},
      {clearCountsAction, "clearCountsAction"},
      {undoLastBallotAction, "undoLastBallotAction"},
      {endRunAction, "endRunAction"},
      {exportMenu, "exportMenu"},
      {exportSummaryByNumberAction, "exportSummaryByNumberAction"},
      {exportSummaryByVotesAction, "exportSummaryByVotesAction"},
      {exportBallotDetailsAction, "exportBallotDetailsAction"},
      {exportDetailStatisticsAction, "exportDetailStatisticsAction"},
      {reportByNumberAction, "reportByNumberAction"},
      {reportByVotesAction, "reportByVotesAction"},
      {makeBallotPaperAction, "makeBallotPaperAction"},
      {chartMenu, "chartMenu"},
      {saveChartTemplateAction, "saveChartTemplateAction"},
      {loadChartTemplateAction, "loadChartTemplateAction"},
      {barColorAction, "barColorAction"},
      {tableViewAction, "tableViewAction"},
      {systemMenu, "systemMenu"},
      {minimizeAction, "minimizeAction"},
      {aboutAction, "aboutAction"},
      {mergeStationAction, "mergeStationAction"},
      {mergeRecordsAction, "mergeRecordsAction"},
      {checkCountsAction, "checkCountsAction"},
      {networkAction, "networkAction"},
      {helpAction, "helpAction"},
      {closeAction, "closeAction"},
      {focusConfirmAction, "focusConfirmAction"},
      {confirmAction, "confirmAction"},
  };
  for (auto [object, name] : named) object->setObjectName(QString::fromLatin1(name));
}

void OperatorConsole::contextMenuEvent(QContextMenuEvent* e) {
  commandMenu->popup(e->globalPos());
  e->accept();
}

void OperatorConsole::storedBallotsCounted(int corrected) {
  if (!session_->ballotsDamaged().isEmpty()) {
    prompter_.error(BallotsDamagedText(session_->ballotsDamaged()));
  } else if (corrected > 0) {
    // Not a box before the hall: a note over the chart that goes by itself.
    ShowNotice(resultsChart, CountsCorrectedText(corrected));
  }
}

void OperatorConsole::startUp() {
  guard([this] {
    // The settings store is open from construction; the seat count first.
    session_->readSettings();
    // A large file is counted on a worker after the first paint; what that
    // count finds is told as it ends.
    connect(session_.get(), &CountingSession::storedBallotsCounted, this,
            [this](int corrected) { storedBallotsCounted(corrected); });
    const QString damage = session_->loadAtStartUp();
    applySettings();
    if (!settingsFileNotice_.isEmpty()) prompter_.error(settingsFileNotice_);
    if (const QStringList odd = SettingsOutOfRange(*settings_); !odd.isEmpty()) {
      prompter_.message(QStringLiteral("设置文件 qm.ini 中有设置不能照用：\n") +
                        odd.join(QLatin1Char('\n')));
    }
    bool asked = false;
    const bool resumed = session_->resumeStoredRun(
        [this, &asked](const Question& q) {
          asked = true;
          const bool yes =
              prompter_.ask(q.text, QStringLiteral("提示"), Prompter::Icon::Warning,
                            Prompter::Buttons::YesNo,
                            q.defaultAccept ? Prompter::Answer::Yes : Prompter::Answer::No) ==
              Prompter::Answer::Yes;
          // The run's seat count went with the file: the default would judge
          // its ballots by another standard. It stays unset until it is given.
          if (yes && !settings_->exists(keys::Seats.name)) {
            try {
              settings_->write(keys::Seats, 0);
            } catch (const SettingsWriteError&) {
            }
            session_->readSettings();
            session_->mutableRunState().seats = 0;
            prompter_.message(kSeatsLostText);
          }
          return yes;
        },
        !settingsFileNotice_.isEmpty());
    if (!damage.isEmpty()) {
      prompter_.error(BallotsDamagedText(damage));
    } else if (resumed) {
      if (!asked)
        prompter_.message(
            QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!"));
    } else if (settings_->read(keys::SortByNameFailed)) {
      renumberCandidates();
      prompter_.message(
          QStringLiteral("系统检测到您上次按姓名排序时未正常结束，已自动整理编号，如需要按姓名排序"
                         "，请人工进行或借助Excel实现!"));
    }
  });
}

void OperatorConsole::noteConfirmModifiers(QObject* watched, QEvent* e) {
  if (watched == confirmButton) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        confirmModifiers_ = static_cast<QMouseEvent*>(e)->modifiers();
        confirmByMouse_ = true;
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        confirmModifiers_ = static_cast<QKeyEvent*>(e)->modifiers();
        confirmByMouse_ = false;
        break;
      default:
        break;
    }
  }
}

bool OperatorConsole::confirmClose() {
  // The run flag is stored before anything is asked; a settings file that
  // cannot be written is reported, and the program can still be closed.
  // Before the stored phase was read the window does not know the run's
  // state and leaves the stored flag alone.
  if (session_->phaseKnown()) guard([this] { session_->storePhase(); });
  return prompter_.ask(QStringLiteral("您确定要退出吗？"), QStringLiteral("提示"),
                       Prompter::Icon::Information, Prompter::Buttons::YesNo,
                       Prompter::Answer::Yes) == Prompter::Answer::Yes;
}

void OperatorConsole::closeEvent(QCloseEvent* e) {
  // Work on a worker ends first: finished, or cancelled in its box.
  if (BackgroundWork::busy()) {
    prompter_.message(BackgroundWork::busyText());
    e->ignore();
    return;
  }
  if (closing_ || confirmClose()) {
    closing_ = true;
    e->accept();
  } else {
    e->ignore();
  }
}

void OperatorConsole::closeProgram() {
  close();
}

void OperatorConsole::minimizeWindow() {
  showMinimized();
}

void OperatorConsole::showAbout() {
  AboutDialog about(this);
  prompter_.execDialog(about);
}

void OperatorConsole::showHelp() {
  const QString chm = programDir_ + QStringLiteral("启明选举计票工具.chm");
  const QString html = programDir_ + QStringLiteral("help/index.html");
  QString file;
  if (QFileInfo::exists(chm)) {
    file = chm;
  } else if (QFileInfo::exists(html)) {
    file = html;
  } else {
    prompter_.message(QStringLiteral("帮助文件不存在！"));
    return;
  }
  if (!prompter_.openExternally(file)) {
    prompter_.message(QStringLiteral("无法打开帮助文件，请手动打开：\n") + file);
  }
}

}  // namespace qm
