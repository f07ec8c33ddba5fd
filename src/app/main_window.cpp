/*
 * Runs the main window of a vote-counting program: it opens the election database and settings,
 * builds the chart, the info row and the popup menu, and handles start-up, help and closing.
 * Construction must succeed before anything else is used, and FormCreate then brings in the stored
 * state and either resumes an open run or repairs the numbering. User commands go from a QAction
 * through RunCommand, which drops hidden or disabled ones, and then through Guard, which turns
 * exceptions into error boxes. The candidate list aq_ feeds the chart, so both are refreshed
 * together in ReloadCandidates.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "app/about_dialog.h"
#include "db/schema.h"
#include "display/chart_widget.h"
#include "display/mark_button.h"

namespace qm {

// File names are appended to programDir as it stands, so it must already end with a separator. A
// database that fails the check or cannot be opened and read ends construction with StartupError,
// before any control exists.
Tfrm_main::Tfrm_main(const QString& programDir, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), programDir_(programDir), prompter_(prompter) {
  setWindowTitle(kAppTitle);
  const QString dbPath = programDir_ + QString::fromLatin1(kDatabaseFileName);
  const QString problem = CheckElectionFile(dbPath);
  // An empty string means the file passed; any other text is the reason, shown to the user with
  // the closing line added.
  if (!problem.isEmpty()) throw StartupError(problem + QStringLiteral("\n程序无法启动。"));
  try {
    election_ = std::make_unique<Election>(Database::open(dbPath));
    // Reading the list inside the try makes a file that opens but cannot be queried fail as a
    // StartupError too.
    aq_ = election_->Candidates();
  } catch (const DbError& e) {
    throw StartupError(QStringLiteral("无法打开数据库文件“%1”：%2\n程序无法启动。").arg(dbPath, e.message()));
  }
  settings_ = std::make_unique<Settings>(programDir_ + QString::fromLatin1(kSettingsFileName));

  // Asks the system which keys are down at the moment of the call, not which were down when the
  // last event was delivered.
  ctrlDown = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };
  movePointer = [](const QPoint& p) { QCursor::setPos(p); };

  // Single-shot: each start gives one timeout, and starting a timer that is still running begins
  // its interval again, so a burst of starts ends in one call.
  for (QTimer* t : {&Timer1, &Timer2, &Timer_LoadBarColors}) t->setSingleShot(true);
  Timer1.setInterval(1000);
  Timer2.setInterval(700);
  Timer_LoadBarColors.setInterval(50);
  connect(&Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });
  connect(&Timer2, &QTimer::timeout, this, [this] { Guard([this] { Timer2Timer(); }); });
  connect(&Timer_LoadBarColors, &QTimer::timeout, this,
          [this] { Guard([this] { Timer_LoadBarColorsTimer(); }); });

  // The controls come first because ReloadCandidates below hands its bars to DBChart.
  BuildControls();
  BuildMenu();
  DBChart->setBars({});
  ReloadCandidates();
}

Tfrm_main::~Tfrm_main() {
  for (QTimer* t : {&Timer1, &Timer2, &Timer_LoadBarColors}) t->stop();
}

// Handlers are called from Qt's event loop, which exceptions must not cross, so they are caught
// here and shown. The first matching catch wins, which is why the general one stands last. The
// rest of f is skipped after a throw; whatever it had already done stays done.
void Tfrm_main::Guard(const std::function<void()>& f) {
  try {
    f();
  } catch (const DbError& e) {
    prompter_.error(e.message());
  } catch (const SettingsWriteError& e) {
    prompter_.error(e.message());
  } catch (const std::exception& e) {
    prompter_.error(QString::fromLocal8Bit(e.what()));
  }
}

void Tfrm_main::ReloadCandidates() {
  aq_ = election_->Candidates();
  std::vector<ChartBar> bars;
  bars.reserve(aq_.size());
  // Bars are pushed in list order, so bar i belongs to aq_[i]; with no candidates the chart gets
  // an empty list.
  for (const Candidate& c : aq_) bars.push_back({c.xm, c.zc});
  DBChart->setBars(bars);
  // Runs last, when both aq_ and the chart already hold the new list.
  aqAfterOpen();
}

void Tfrm_main::BuildControls() {
  DBChart = new ResultsChart(this);
  DBChart->setToolTip(QStringLiteral("双击可修改"));
  connect(DBChart, &ResultsChart::doubleClicked, this, [this] { Guard([this] { DBChartDblClick(); }); });
  connect(DBChart, &ResultsChart::barClicked, this,
          [this](int i) { Guard([this, i] { DBChartClickSeries(i); }); });
  connect(DBChart, &ResultsChart::afterDraw, this, [this] { DBChartAfterDraw(); });

  pnl = new QWidget(DBChart);
  pnl->setObjectName(QStringLiteral("pnl"));
  pnl_lbls = new QWidget(pnl);
  pnl_lbls->setObjectName(QStringLiteral("pnl_lbls"));

  btn_ok = new MarkButton(pnl_lbls);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->Tag = 100;
  btn_ok->setText(QStringLiteral("确定"));
  btn_ok->setToolTip(QStringLiteral("CTRL+F9聚焦于此\r\n           F9直接确定"));
  btn_ok->setCheckable(true);
  btn_ok->setFocusPolicy(Qt::StrongFocus);
  btn_ok->hide();
  // A click leaves the button pressed; only a completed confirmation
  // releases it.
  connect(btn_ok, &QAbstractButton::clicked, this, [this] {
    // The button is checkable, so each click toggles it: a click while it is still pressed would
    // release it. Setting it again keeps it down whichever way the click went.
    btn_ok->setChecked(true);
    Guard([this] { btn_okClick(); });
  });

  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, pnl_lbls);
    l->setObjectName(QString::fromLatin1(name));
    // Mouse events pass through the labels to the widget beneath, as if the labels were not there.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  lbl_bdy = label("lbl_bdy", QStringLiteral("应选人数:≤"));
  lbl_yxp = label("lbl_yxp", QStringLiteral("有效票:"));
  lbl_wxp = label("lbl_wxp", QStringLiteral("废票:"));
  lbl_qxp = label("lbl_qxp", QStringLiteral("弃权票:"));
  lbl_all = label("lbl_all", QStringLiteral("总票数:"));
  lbl_no = label("lbl_no", QStringLiteral("上次票号：0"));
  lbl_no->hide();
  PlaceBottomPanel();
}

void Tfrm_main::PlaceBottomPanel() {
  if (!DBChart) return;
  DBChart->setGeometry(rect());
  // Pins the panel to the chart's bottom edge: with a chart 1080 high and pnlHeight_ 200, its top
  // is at 880.
  pnl->setGeometry(0, DBChart->height() - pnlHeight_, DBChart->width(), pnlHeight_);
  // The info-label row lies along the panel's bottom edge; at the end of a
  // run the panel shrinks to the row, which then stands at its top.
  if (pnl_lbls->width() == 0) pnl_lbls->resize(DBChart->width(), 52);
  // With pnlHeight_ 200 and a row 52 high the row starts at 148; with a panel of 40 the difference
  // is negative and qMax holds it at 0.
  pnl_lbls->move(0, qMax(0, pnlHeight_ - pnl_lbls->height()));
}

void Tfrm_main::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceBottomPanel();
}

// The window owns the action, and every trigger, by menu or by key, ends in RunCommand. With a
// null menu the command can be reached by its shortcut alone; with empty keys it has no shortcut.
QAction* Tfrm_main::AddCommand(QMenu* menu, const QString& caption, const QKeySequence& keys,
                               std::function<void()> handler) {
  auto* a = new QAction(caption, this);
  if (!keys.isEmpty()) a->setShortcut(keys);
  a->setShortcutContext(Qt::WindowShortcut);
  if (menu) menu->addAction(a);
  addAction(a);  // shortcuts work while the window is active
  connect(a, &QAction::triggered, this, [this, a, handler] { RunCommand(a, handler); });
  return a;
}

void Tfrm_main::RunCommand(QAction* a, const std::function<void()>& handler) {
  // A hidden or disabled command does nothing, also by its shortcut key.
  if (!a->isVisible() || !a->isEnabled()) return;
  Guard(handler);
}

void Tfrm_main::BuildMenu() {
  pm = new QMenu(this);
  pm->setObjectName(QStringLiteral("pm"));
  N_Start = AddCommand(pm, QStringLiteral("开始唱票"), QKeySequence(Qt::CTRL | Qt::Key_S),
                       [this] { N_StartClick(); });
  N_hxr_nxr = pm->addMenu(QStringLiteral("候/另选人"));
  N_add1 = AddCommand(N_hxr_nxr, QStringLiteral("添加候选人"), QKeySequence(Qt::CTRL | Qt::Key_A),
                      [this] { N_add1Click(0); });
  N_add2 = AddCommand(N_hxr_nxr, QStringLiteral("添加另选人"), QKeySequence(Qt::CTRL | Qt::Key_B),
                      [this] { N_add1Click(1); });
  // While these are disabled, RunCommand also refuses Ctrl+A and Ctrl+B.
  N_add1->setEnabled(false);
  N_add2->setEnabled(false);
  N_edit = AddCommand(N_hxr_nxr, QStringLiteral("编辑"), {}, [this] { N_editClick(); });
  N_config = AddCommand(pm, QStringLiteral("设置"), {}, [this] { N_configClick(); });
  N_Clear = AddCommand(pm, QStringLiteral("清零"), {}, [this] { N_ClearClick(); });
  N_cancellast = AddCommand(pm, QStringLiteral("撤销最后一票"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                            [this] { N_cancellastClick(); });
  // Hidden means inactive as well: Ctrl+Z does nothing until the action is shown, and the same
  // holds for Ctrl+E below.
  N_cancellast->setVisible(false);
  N_end = AddCommand(pm, QStringLiteral("结束唱票"), QKeySequence(Qt::CTRL | Qt::Key_E),
                     [this] { N_endClick(); });
  N_end->setVisible(false);

  N_exp = pm->addMenu(QStringLiteral("导出"));
  QMenu* n4 = N_exp->addMenu(QStringLiteral("汇总"));
  // One handler serves both orders: 0 is by number, 1 by votes. The report commands use the same
  // tags.
  N_exp_xh = AddCommand(n4, QStringLiteral("按序号"), {}, [this] { N_exp_xhClick(0); });
  N_exp_piao = AddCommand(n4, QStringLiteral("按得票数"), {}, [this] { N_exp_xhClick(1); });
  QMenu* n7 = N_exp->addMenu(QStringLiteral("明细"));
  N_exp_detail = AddCommand(n7, QStringLiteral("唱票明细"), {}, [this] { N_exp_detailClick(); });
  N6 = AddCommand(n7, QStringLiteral("明细统计"), {}, [this] { N6Click(); });
  QMenu* report = N_exp->addMenu(QStringLiteral("生成报告"));
  N_report1 = AddCommand(report, QStringLiteral("按序号"), {}, [this] { N_report1Click(0); });
  N_report2 = AddCommand(report, QStringLiteral("按得票数"), {}, [this] { N_report1Click(1); });
  N_CreatePiao = AddCommand(N_exp, QStringLiteral("生成选票"), {}, [this] { N_CreatePiaoClick(); });

  N_chart = pm->addMenu(QStringLiteral("柱状图"));
  N_SaveChart = AddCommand(N_chart, QStringLiteral("保存模板"), {}, [this] { N_SaveChartClick(); });
  N_LoadChart = AddCommand(N_chart, QStringLiteral("加载模板"), {}, [this] { N_LoadChartClick(); });
  N_BarColor = AddCommand(N_chart, QStringLiteral("单柱颜色"), {}, [this] { N_BarColorClick(); });
  // Qt flips the check mark before it emits triggered, so the handler sees the new state.
  N_BarColor->setCheckable(true);
  N_BarColor->setToolTip(QStringLiteral("选中后单击各柱选择颜色，取消选中保存"));
  N_BarColor->setVisible(false);

  N5 = pm->addMenu(QStringLiteral("系统"));
  N2 = AddCommand(N5, QStringLiteral("最小化"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { N2Click(); });
  N3 = AddCommand(N5, QStringLiteral("关于"), QKeySequence(Qt::SHIFT | Qt::Key_F1), [this] { N3Click(); });
  N_import = AddCommand(N5, QStringLiteral("合并mdb文件"), {}, [this] { N_importClick(); });
  mniN6 = AddCommand(N5, QStringLiteral("帮助"), {}, [this] { mniN6Click(); });
  N_close = AddCommand(N5, QStringLiteral("关闭"), QKeySequence(Qt::ALT | Qt::Key_F4), [this] { N_closeClick(); });

  // Keyboard actions outside the menu.
  action_FocusOK = AddCommand(nullptr, QString(), QKeySequence(Qt::CTRL | Qt::Key_F9),
                              [this] { action_FocusOKExecute(); });
  Action_ok = AddCommand(nullptr, QString(), QKeySequence(Qt::Key_F9), [this] {
    // F9 acts only while a counting run is open (the confirm button is shown).
    if (btn_ok->isVisibleTo(this)) btn_okClick();
  });
  const Qt::Key digits[10] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                              Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
  // Twenty shortcuts from ten digits: i = 0 is Ctrl+1, i = 9 is Ctrl+0, i = 10 is Alt+1 and i = 19
  // is Alt+0. The tag passed on is i, so it runs from 0 to 19 and is not the digit on the key.
  for (int i = 0; i < 20; ++i) {
    const Qt::KeyboardModifier mod = i < 10 ? Qt::ControlModifier : Qt::AltModifier;
    const int tag = i;
    DigitActions.push_back(AddCommand(nullptr, QString(), QKeySequence(mod | digits[i % 10]),
                                      [this, tag] { Action1Execute(tag); }));
  }
}

void Tfrm_main::contextMenuEvent(QContextMenuEvent* e) {
  pm->popup(e->globalPos());
  e->accept();
}

// One Guard covers the whole sequence, so an error in any step is shown and the steps after it are
// skipped.
void Tfrm_main::FormCreate() {
  Guard([this] {
    // The settings store is open from construction; the seat count first.
    SeatCount = settings_->read(keys::BDY);
    // A database without the detail table has no stored ballots to count, so the step is left out.
    if (election_->TableExists(QStringLiteral("detail"))) CountBallots();
    LoadSettings();
    // An unfinished run takes precedence: the numbering is repaired only when no run is to be
    // resumed.
    if (!RunEnded) {
      ResumeRun();
    } else if (settings_->read(keys::SortByNameFailed)) {
      // The repair comes before the message, which tells the user that it has been done.
      RenumberCandidates();
      prompter_.message(QStringLiteral(
          "系统检测到您上次按姓名排序时未正常结束，已自动整理编号，如需要按姓名排序，请人工进行或借助Excel实现!"));
    }
  });
}

// The flag is written even if the user then answers no. Guard swallows a failed write, so the
// question is asked either way.
bool Tfrm_main::FormCloseQuery() {
  // The run flag is stored before anything is asked; a settings file that
  // cannot be written is reported, and the program can still be closed.
  Guard([this] { settings_->write(keys::Zcjs, RunEnded); });
  return prompter_.ask(QStringLiteral("您确定要退出吗？"), QStringLiteral("提示"),
                       Prompter::Icon::Information, Prompter::Buttons::YesNo,
                       Prompter::Answer::Yes) == Prompter::Answer::Yes;
}

void Tfrm_main::closeEvent(QCloseEvent* e) {
  // Once closing has been agreed, closing_ lets any further close event through without asking
  // again.
  if (closing_ || FormCloseQuery()) {
    closing_ = true;
    e->accept();
  } else {
    e->ignore();
  }
}

// Goes through closeEvent like any other way of closing, so the question is asked here too.
void Tfrm_main::N_closeClick() { close(); }

void Tfrm_main::N2Click() { showMinimized(); }

void Tfrm_main::N3Click() {
  Tfrm_about about(this);
  prompter_.execDialog(about);
}

// Prefers the chm file and falls back to the HTML page; if neither exists, nothing is opened.
void Tfrm_main::mniN6Click() {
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
    // The message carries the full path, so the user can still find the file by hand.
    prompter_.message(QStringLiteral("无法打开帮助文件，请手动打开：\n") + file);
  }
}

}  // namespace qm
