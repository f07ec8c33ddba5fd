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

// The one window of the program: a full-screen bar chart with the mark
// buttons and the info-label row under it, driven by a popup menu and
// shortcut keys. The counting session owns the run; the window asks the
// questions the session names and renders its snapshot in one place.
class MainWindow : public QWidget {
  Q_OBJECT
  // The network's row, view and questions (main_network.cpp).
  friend class NetworkPanel;

 public:
  // Opens the election database and the candidate list; throws StartupError
  // when the database is missing, not ours, or has no table abc.
  MainWindow(const QString& programDir, Prompter& prompter, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The start-up sequence; runs before the window is first shown.
  void startUp();
  // The start-up's count of a large file has ended (on a worker).
  void storedBallotsCounted(int corrected);

  // --- shared state ---------------------------------------------------------
  QString programDir() const { return programDir_; }
  CountingSession& session() { return *session_; }
  Election& election() { return session_->election(); }
  Settings& settings() { return *settings_; }
  Prompter& prompter() { return prompter_; }

  const RunState& runState() const { return session_->runState(); }
  // Tests put the window into a given state directly.
  RunState& mutableRunState() { return session_->mutableRunState(); }
  std::vector<MarkButton*> markButtons;

  // The candidate list as last loaded ("select * from abc order by id").
  const std::vector<Candidate>& candidates() const { return session_->snapshot().candidates; }
  // Close and reopen the candidate list: the chart redraws from it.
  void reloadCandidates();

  // --- controls -------------------------------------------------------------
  // What the hall sees: the chart, the info row and the last-ballot strip.
  ProjectorView* projector = nullptr;
  ResultsChart* resultsChart = nullptr;
  QWidget* bottomPanel = nullptr;
  QWidget* infoRow = nullptr;
  MarkButton* confirmButton = nullptr;
  QLabel* seatsLabel = nullptr;
  QLabel* validCountLabel = nullptr;
  QLabel* invalidCountLabel = nullptr;
  QLabel* abstainedCountLabel = nullptr;
  QLabel* totalCountLabel = nullptr;
  QLabel* lastBallotLabel = nullptr;
  QLabel* overIssuedLabel = nullptr;  // "收回选票多于发出选票", red
  // Above the info row while a run is open: what the last ballot was.
  LastBallotStrip* lastBallotStrip = nullptr;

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

  // Shows the progress of a batch being stored; returns false to cancel.
  // Empty: a progress dialog appears once the batch takes over a second.
  // Tests put their own here.
  std::function<bool(int done, int total)> batchProgress;
  // Moves the mouse pointer (replaceable in tests).
  std::function<void(const QPoint& global)> movePointer;

  // --- handlers ---------------------------------------------------------------
  // Runs a handler inside the guard: an error of the database or of the
  // settings file is shown in the error box and the operation stops there.
  void guard(const std::function<void()>& f);

  // Start-up, closing and the shell (main_window.cpp).
  bool confirmClose();
  void closeProgram();
  void minimizeWindow();
  void showAbout();
  void showHelp();

  // Settings applied to the window (main_settings.cpp).
  // Changes the look only, never the phase of the run.
  void applySettings();
  // Shows the look: the projector's, then the operator's buttons. The
  // settings dialog's preview comes here too.
  void applyLook(const DisplayLook& look);
  // Covers the screen (two screens with DoubleScreen).
  void fitToScreen();
  void watchScreens();
  static constexpr const char* kBackdropProperty = ProjectorView::kBackdropProperty;
  // The run as the projector's info row states it.
  ProjectorRun projectorRun() const;
  // Shows the session's tally on the projector in the look given.
  void showOnProjector(const ProjectorLook& look);

  // Chart (main_chart.cpp).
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

  // Mark buttons (main_buttons.cpp).
  void rebuildMarkButtons();
  void createMarkButtons();
  // Puts every mark button under its bar as the chart lies now.
  void placeMarkButtons();
  void cycleMark(MarkButton* button);
  void cycleMarkByKey(int tag);
  void focusConfirmButton();

  // Ballots and counts (main_ballot.cpp).
  // Stores the ballot the marks show; with batch, asks how many copies.
  // Acts only while a run is open, whatever the window shows.
  void confirmBallot(bool batch = false);
  void showTotals();

  // Counting run (main_run.cpp).
  void startRun();
  void endRun();
  void clearCounts();
  void undoLastBallot();

  // Candidate list (main_candidates.cpp).
  void editCandidates();
  void addCandidate(int tag);
  void renumberCandidates();

  // Exports (main_exports.cpp).
  void exportSummary(int tag);
  void exportBallotDetails();
  void exportDetailStatistics();

  // Documents (main_documents.cpp).
  void makeReport(int tag);
  void makeBallotPaper();

  // Merge (main_merge.cpp).
  void mergeStation();
  void showMergeRecords();
  void checkCounts();

  // Counting with other stations on a server (main_network.cpp).
  QAction* networkAction = nullptr;
  void openNetwork();
  // At start-up, a station that was on the network joins again.
  void resumeNetwork();
  // The tally the chart and the info row show: the whole election, or this
  // station's own ballots when so switched on the network.
  const TallySnapshot& shownSnapshot() const;
  // Before 结束唱票: false when the organiser chose to wait for stations
  // that have not sent everything.
  bool networkAllowsEnd();
  // The stations' row along the info row, while on the network.
  QWidget* stationRow = nullptr;

  // Settings dialog (main_config.cpp).
  void openSettings();

  // Election facts and who is elected (main_elected.cpp).
  void openElectionFacts();

  // Marks by typed candidate number (main_keyboard.cpp).
  TypedNumber typedNumber;
  QLabel* typedNumberLabel = nullptr;  // "37号" in the info row while pending
  QTimer typedNumberTimer;             // forgets the number after the time-out
  std::function<qint64()> nowMs;       // clock of the typed number (replaceable in tests)
  // A plain key for the typed number; true when it was used.
  bool typedNumberKey(int key, Qt::KeyboardModifiers modifiers);
  void showTypedNumber();
  void setupTypedNumber();

  // Table view of the counts (main_chart.cpp).
  QAction* tableViewAction = nullptr;
  void toggleTableView();

  // Presenter mode (main_presenter.cpp): the projector view alone on the
  // projector's screen, the operator's window with the controls and a
  // miniature of it.
  QAction* swapScreensAction = nullptr;
  bool presenting() const;
  // The projector's screen and the operator's exchange places.
  void swapScreens();

  // A counting run is open: ballots can be confirmed.
  bool runOpen() const { return session_->runOpen(); }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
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
