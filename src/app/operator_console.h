#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/typed_number.h"
#include "display/projector_view.h"
#include "session/counting_session.h"
#include "settings/display_look.h"
#include "settings/run_state.h"
#include "settings/settings.h"
#include "tally/elected.h"
#include "tally/election.h"
#include "ui/prompter.h"

namespace qm {

class LastBallotStrip;
class ProjectorMiniature;
class ProjectorScreens;
class NetworkPanel;
class MarkButton;
class ResultsChart;
class SettingsDialog;

inline const QString kAppTitle = QStringLiteral("启明选举计票工具");

// The program cannot start: the message names the file and says why.
class StartupError : public std::runtime_error {
 public:
  explicit StartupError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
  QString message;
};

// The operator's window: the menu and its commands, the keys and typed
// numbers, the mark buttons showing the ballot being entered, the questions
// and the file dialogs. What the hall sees is the projector view: inside
// this window with one screen, on a screen of its own in presenter mode.
// The counting session owns the run; the console asks the questions the
// session names, shows its draft on the buttons and hands its tally to the
// projector.
class OperatorConsole : public QWidget {
  Q_OBJECT
  // The network's row, view and questions (console_network.cpp).
  friend class NetworkPanel;
  friend bool RefusedWhileWorking(OperatorConsole& w, QAction* a);

 public:
  // Opens the election database and the candidate list; throws StartupError
  // when the database is missing, not ours, or has no table abc.
  OperatorConsole(const QString& programDir, Prompter& prompter, QWidget* parent = nullptr);
  ~OperatorConsole() override;

  // The start-up sequence; runs before the window is first shown.
  void startUp();
  // At start-up, a station that was on the network joins again.
  void resumeNetwork();

  CountingSession& session() { return *session_; }
  Settings& settings() { return *settings_; }

  // Replaceable for the tests:
  // the progress of a batch being stored, false to cancel (empty: a
  // progress dialog appears once the batch takes over a second);
  std::function<bool(int done, int total)> batchProgress;
  // moving the mouse pointer (to 确定 on Ctrl+F9);
  std::function<void(const QPoint& global)> movePointer;
  // the clock of the typed number.
  std::function<qint64()> nowMs;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // The start-up's count of a large file has ended (on a worker).
  void storedBallotsCounted(int corrected);
  QString programDir() const { return programDir_; }
  Election& election() { return session_->election(); }
  Prompter& prompter() { return prompter_; }
  const RunState& runState() const { return session_->runState(); }
  RunState& mutableRunState() { return session_->mutableRunState(); }
  // Close and reopen the candidate list: the chart redraws from it.
  void reloadCandidates();

  // --- controls -------------------------------------------------------------
  // What the hall sees: the chart, the info row and the last-ballot strip.
  ProjectorView* projector = nullptr;
  ResultsChart* resultsChart = nullptr;  // the projector's
  MarkButton* confirmButton = nullptr;
  // One per candidate, in the list's order; they show the session's draft.
  std::vector<MarkButton*> markButtons;

  QMenu* commandMenu = nullptr;
  QAction* startRunAction = nullptr;
  QMenu* candidatesMenu = nullptr;
  QAction* addCandidateAction = nullptr;
  QAction* addWriteInAction = nullptr;
  QAction* editCandidatesAction = nullptr;
  QAction* settingsAction = nullptr;
  QAction* electionFactsAction = nullptr;
  QAction* clearCountsAction = nullptr;
  QAction* undoLastBallotAction = nullptr;
  QAction* endRunAction = nullptr;
  QMenu* exportMenu = nullptr;
  QAction* exportSummaryByNumberAction = nullptr;
  QAction* exportSummaryByVotesAction = nullptr;
  QAction* exportBallotDetailsAction = nullptr;
  QAction* exportDetailStatisticsAction = nullptr;
  QAction* reportByNumberAction = nullptr;
  QAction* reportByVotesAction = nullptr;
  QAction* makeBallotPaperAction = nullptr;
  QMenu* chartMenu = nullptr;
  QAction* saveChartTemplateAction = nullptr;
  QAction* loadChartTemplateAction = nullptr;
  QAction* barColorAction = nullptr;
  QMenu* systemMenu = nullptr;
  QAction* minimizeAction = nullptr;
  QAction* aboutAction = nullptr;
  QAction* mergeStationAction = nullptr;
  QAction* mergeRecordsAction = nullptr;
  QAction* checkCountsAction = nullptr;
  QAction* helpAction = nullptr;
  QAction* closeAction = nullptr;
  QAction* focusConfirmAction = nullptr;
  QAction* confirmAction = nullptr;
  std::vector<QAction*> digitActions;  // Action1..Action20, mark = index

  QTimer buttonRebuildTimer;
  QTimer nameFontTimer;
  QTimer barColorLoadTimer;


  // --- handlers ---------------------------------------------------------------
  // Runs a handler inside the guard: an error of the database or of the
  // settings file is shown in the error box and the operation stops there.
  void guard(const std::function<void()>& f);

  // Start-up, closing and the shell (operator_console.cpp).
  bool confirmClose();
  void closeProgram();
  void minimizeWindow();
  void showAbout();
  void showHelp();

  // Settings applied to the window (console_settings.cpp).
  // Changes the look only, never the phase of the run.
  void applySettings();
  // Shows the look: the projector's, then the operator's buttons. The
  // settings dialog's preview comes here too.
  void applyLook(const DisplayLook& look);
  // Covers the screen (two screens with DoubleScreen).
  void fitToScreen();
  void watchScreens();
  // The run as the projector's info row states it.
  ProjectorRun projectorRun() const;
  // Shows the session's tally on the projector in the look given.
  void showOnProjector(const ProjectorLook& look);

  // Chart (console_chart.cpp).
  void editChartLook();
  void chartDrawn();
  void fitNameFont();
  void toggleBarColorMode();
  void chooseBarColor(int index);
  void loadBarColors();
  void saveBarColors();
  void candidatesLoaded();
  void applyStoredBarColors();
  void saveChartTemplate();
  void loadChartTemplate();

  // Mark buttons (console_buttons.cpp).
  void rebuildMarkButtons();
  void createMarkButtons();
  // Puts every mark button under its bar as the chart lies now.
  void placeMarkButtons();
  void cycleMark(MarkButton* button);
  void cycleMarkByKey(int tag);
  void focusConfirmButton();

  // Ballots and counts (console_ballot.cpp).
  // Stores the ballot the marks show; with batch, asks how many copies.
  // Acts only while a run is open, whatever the window shows.
  void confirmBallot(bool batch = false);

  // Counting run (console_run.cpp).
  void startRun();
  void endRun();
  void clearCounts();
  void undoLastBallot();

  // Candidate list (console_candidates.cpp).
  void editCandidates();
  void addCandidate(int tag);
  void renumberCandidates();

  // Exports (console_exports.cpp).
  void exportSummary(int tag);
  void exportBallotDetails();
  void exportDetailStatistics();

  // Documents (console_documents.cpp).
  void makeReport(int tag);
  void makeBallotPaper();

  // Merge (console_merge.cpp).
  void mergeStation();
  void showMergeRecords();
  void checkCounts();

  // Counting with other stations on a server (console_network.cpp).
  QAction* networkAction = nullptr;
  void openNetwork();
  // The tally the chart and the info row show: the whole election, or this
  // station's own ballots when so switched on the network.
  const TallySnapshot& shownSnapshot() const;
  // Before 结束唱票: false when the organiser chose to wait for stations
  // that have not sent everything.
  bool networkAllowsEnd();
  // The stations' row along the info row, while on the network.
  QWidget* stationRow = nullptr;

  // Settings dialog (console_config.cpp).
  void openSettings();

  // Election facts and who is elected (console_elected.cpp).
  void openElectionFacts();

  // Marks by typed candidate number (console_keyboard.cpp).
  TypedNumber typedNumber;
  QTimer typedNumberTimer;             // forgets the number after the time-out
  // A plain key for the typed number; true when it was used.
  bool typedNumberKey(int key, Qt::KeyboardModifiers modifiers);
  void showTypedNumber();
  void setupTypedNumber();

  // Table view of the counts (console_chart.cpp).
  QAction* tableViewAction = nullptr;
  void toggleTableView();

  // Presenter mode (console_presenter.cpp): the projector view alone on the
  // projector's screen, the operator's window with the controls and a
  // miniature of it.
  QAction* swapScreensAction = nullptr;
  bool presenting() const;
  // The projector's screen and the operator's exchange places.
  void swapScreens();

  // A counting run is open: ballots can be confirmed.
  bool runOpen() const { return session_->runOpen(); }

  // Keeps the modifiers of the click or key that reaches the confirm button.
  void noteConfirmModifiers(QObject* watched, QEvent* e);
  void buildControls();
  // The projector covers the window.
  void placeProjector();
  void buildMenu();
  QAction* addCommand(QMenu* menu, const QString& caption, const QKeySequence& keys,
                      std::function<void()> handler);
  // Runs a command only when its action is shown and enabled.
  void runCommand(QAction* a, const std::function<void()>& handler);
  // The one place the window follows the session.
  void render(CountingSession::Changes what);
  void renderCommands();
  void renderPhase();
  void renderTally();
  // The tally and the run on the projector (renderTally also reloads the
  // bars' stored colours).
  void presentTally();
  void renderDraft();
  // The projector view went onto its own screen or came back.
  void projectorPlaced(bool presenting);
  // Lays out the operator's window around the miniature while presenting.
  void layoutConsole();
  // Where the mark buttons stand: under the bars, or in the operator's band.
  QWidget* markButtonParent() const;
  ProjectorScreens* screens_ = nullptr;
  ProjectorMiniature* miniature_ = nullptr;
  QWidget* buttonBand_ = nullptr;  // the mark buttons and 确定 while presenting

  // Asks one question the session named; true when it was accepted.
  bool askAboutBallot(const Question& q);

  QString programDir_;
  Prompter& prompter_;
  NetworkPanel* network_ = nullptr;  // a child, made when first used
  std::unique_ptr<Settings> settings_;
  // What start-up tells about a settings file it could not read.
  QString settingsFileNotice_;
  std::unique_ptr<CountingSession> session_;
  bool closing_ = false;
  bool settingsApplied_ = false;  // the settings have been applied once
  bool askingAboutBallot_ = false;  // a question about the current ballot is open
  // Since the last ballot was stored: a second click of a double click on
  // 确定 comes within the double-click interval.
  QElapsedTimer sinceStored_;
  // Modifiers of the last mouse or key event that reached the confirm button.
  Qt::KeyboardModifiers confirmModifiers_;
  // Whether that event was the mouse's: a key on the focused button is one
  // ballot per press, a click may be half of a double click.
  bool confirmByMouse_ = false;
  DisplayLook look_;  // as last applied
};

}  // namespace qm
