#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/prompter.h"
#include "settings/settings.h"
#include "tally/election.h"

namespace qm {

class MarkButton;
class ResultsChart;
class Tfrm_config;

inline const QString kAppTitle = QStringLiteral("启明选举计票工具");

// The program cannot start: the message names the file and says why.
class StartupError : public std::runtime_error {
 public:
  explicit StartupError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
  QString message;
};

// The one window of the program: a full-screen bar chart with the mark
// buttons and the info-label row under it, driven by a popup menu and
// shortcut keys. It owns the state the whole run shares; its handlers call
// the core and refresh the views.
class Tfrm_main : public QWidget {
  Q_OBJECT
 public:
  // Opens the election database and the candidate list; throws StartupError
  // when the database is missing, not ours, or has no table abc.
  Tfrm_main(const QString& programDir, Prompter& prompter, QWidget* parent = nullptr);
  ~Tfrm_main() override;

  // The start-up sequence; runs before the window is first shown.
  void FormCreate();

  // --- shared state ---------------------------------------------------------
  const QString& programDir() const { return programDir_; }
  Election& election() { return *election_; }
  Settings& settings() { return *settings_; }
  Prompter& prompter() { return prompter_; }

  int SeatCount = 5;
  bool Checkall = false;
  bool Showno = false;
  bool AutoConfig = false;
  bool BarColorMode = false;  // setting BarColor
  bool RunEnded = true;
  std::vector<MarkButton*> MarkButtons;

  // The candidate list as last loaded ("select * from abc order by id").
  const std::vector<Candidate>& aq() const { return aq_; }
  // Close and reopen the candidate list: the chart redraws from it.
  void ReloadCandidates();

  // --- controls -------------------------------------------------------------
  ResultsChart* DBChart = nullptr;
  QWidget* pnl = nullptr;
  QWidget* pnl_lbls = nullptr;
  MarkButton* btn_ok = nullptr;
  QLabel* lbl_bdy = nullptr;
  QLabel* lbl_yxp = nullptr;
  QLabel* lbl_wxp = nullptr;
  QLabel* lbl_qxp = nullptr;
  QLabel* lbl_all = nullptr;
  QLabel* lbl_no = nullptr;

  QMenu* pm = nullptr;
  QAction* N_Start = nullptr;
  QMenu* N_hxr_nxr = nullptr;
  QAction* N_add1 = nullptr;
  QAction* N_add2 = nullptr;
  QAction* N_edit = nullptr;
  QAction* N_config = nullptr;
  QAction* N_Clear = nullptr;
  QAction* N_cancellast = nullptr;
  QAction* N_end = nullptr;
  QMenu* N_exp = nullptr;
  QAction* N_exp_xh = nullptr;
  QAction* N_exp_piao = nullptr;
  QAction* N_exp_detail = nullptr;
  QAction* N6 = nullptr;
  QAction* N_report1 = nullptr;
  QAction* N_report2 = nullptr;
  QAction* N_CreatePiao = nullptr;
  QMenu* N_chart = nullptr;
  QAction* N_SaveChart = nullptr;
  QAction* N_LoadChart = nullptr;
  QAction* N_BarColor = nullptr;
  QMenu* N5 = nullptr;
  QAction* N2 = nullptr;
  QAction* N3 = nullptr;
  QAction* N_import = nullptr;
  QAction* mniN6 = nullptr;
  QAction* N_close = nullptr;
  QAction* action_FocusOK = nullptr;
  QAction* Action_ok = nullptr;
  std::vector<QAction*> DigitActions;  // Action1..Action20, Tag = index

  QTimer Timer1;
  QTimer Timer2;
  QTimer Timer_LoadBarColors;

  // Whether Ctrl is held at the moment of confirming (replaceable in tests).
  std::function<bool()> ctrlDown;
  // Moves the mouse pointer (replaceable in tests).
  std::function<void(const QPoint& global)> movePointer;

  // --- handlers ---------------------------------------------------------------
  // Runs a handler inside the guard: an error of the database or of the
  // settings file is shown in the error box and the operation stops there.
  void Guard(const std::function<void()>& f);

  // Start-up, closing and the shell (main_window.cpp).
  bool FormCloseQuery();
  void N_closeClick();
  void N2Click();
  void N3Click();
  void mniN6Click();

  // Settings applied to the window (main_settings.cpp).
  void LoadSettings();
  void ApplyTitles();
  void LayoutInfoLabels();

  // Chart (main_chart.cpp).
  void DBChartDblClick();
  void DBChartAfterDraw();
  void Timer2Timer();
  void N_BarColorClick();
  void DBChartClickSeries(int index);
  void LoadBarColors();
  void SaveBarColors();
  void aqAfterOpen();
  void Timer_LoadBarColorsTimer();
  void N_SaveChartClick();
  void N_LoadChartClick();

  // Mark buttons (main_buttons.cpp).
  void Timer1Timer();
  void CreateMarkButtons();
  void ResetMarks();
  void btnanyClick(MarkButton* button);
  void Action1Execute(int tag);
  void action_FocusOKExecute();

  // Ballots and counts (main_ballot.cpp).
  void btn_okClick();
  void InsertBallot(BallotType type, int n);
  void CountBallots();
  void ShowTotals();
  void ShowLastBallotNo();
  void RecountCandidates();

  // Counting run (main_run.cpp).
  void N_StartClick();
  void ResumeRun();
  void N_endClick();
  void N_ClearClick();
  void N_cancellastClick();

  // Candidate list (main_candidates.cpp).
  void N_editClick();
  void N_add1Click(int tag);
  void RenumberCandidates();

  // Exports (main_exports.cpp).
  void N_exp_xhClick(int tag);
  void N_exp_detailClick();
  void N6Click();

  // Documents (main_documents.cpp).
  void N_report1Click(int tag);
  void N_CreatePiaoClick();

  // Merge (main_merge.cpp).
  void N_importClick();

  // Settings dialog (main_config.cpp).
  void N_configClick();
  void SaveSettings(Tfrm_config& dialog);

  // Phase of the counting run, for tests and the phase table.
  bool runStarted() const { return runStarted_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void BuildControls();
  void BuildMenu();
  QAction* AddCommand(QMenu* menu, const QString& caption, const QKeySequence& keys,
                      std::function<void()> handler);
  // Runs a command only when its action is shown and enabled.
  void RunCommand(QAction* a, const std::function<void()>& handler);
  void PlaceBottomPanel();

  QString programDir_;
  Prompter& prompter_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<Election> election_;
  std::vector<Candidate> aq_;
  bool runStarted_ = false;
  bool closing_ = false;
  int pnlHeight_ = 122;
};

}  // namespace qm
