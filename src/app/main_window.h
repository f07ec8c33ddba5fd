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
#include "candidates/candidate_editor_host.h"
#include "merge/merge_records_dialog.h"
#include "session/counting_session.h"
#include "settings/display_look.h"
#include "settings/election_facts_host.h"
#include "settings/run_state.h"
#include "settings/settings.h"
#include "tally/elected.h"
#include "tally/election.h"
#include "ui/prompter.h"

namespace qm {

class LastBallotStrip;
class NetworkPanel;
class MarkButton;
class ResultsChart;
class SettingsDialog;

inline const QString kAppTitle = QStringLiteral("启明选举计票工具");

// The over-issued warning in the info row: the row's type, bold, and the
// width it takes there.
QFont OverIssuedFont(QFont rowFont);
int OverIssuedWidth(const QFont& rowFont);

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
class MainWindow : public QWidget,
                   public CandidateEditorHost,
                   public ElectionFactsHost,
                   public MergeRecordsHost {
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
  Election& election() override { return session_->election(); }
  Settings& settings() override { return *settings_; }
  Prompter& prompter() override { return prompter_; }

  const RunState& runState() const { return session_->runState(); }
  // Tests put the window into a given state directly.
  RunState& mutableRunState() { return session_->mutableRunState(); }
  std::vector<MarkButton*> markButtons;

  // The candidate list as last loaded ("select * from abc order by id").
  const std::vector<Candidate>& candidates() const { return session_->snapshot().candidates; }
  // Close and reopen the candidate list: the chart redraws from it.
  void reloadCandidates() override;

  // --- controls -------------------------------------------------------------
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
  void guard(const std::function<void()>& f) override;

  // Start-up, closing and the shell (main_window.cpp).
  bool confirmClose();
  void closeProgram();
  void minimizeWindow();
  void showAbout();
  void showHelp();

  // Settings applied to the window (main_settings.cpp).
  // Changes the look only, never the phase of the run.
  void applySettings();
  // Shows the look: the chart and the info row, then the mark buttons. The
  // settings dialog's preview comes here too.
  void applyLook(const DisplayLook& look);
  // Covers the screen (two screens with DoubleScreen).
  void fitToScreen();
  void watchScreens();
  void layoutInfoLabels();
  // Colours of the info row's labels against the chart behind them.
  void colourInfoLabels();
  // A label of the info row with this property (a colour) is drawn on a
  // backdrop of that colour.
  static constexpr const char* kBackdropProperty = "qmBackdrop";
  void paintInfoRowBackdrops();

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
  void showTotals() override;

  // Counting run (main_run.cpp).
  void startRun();
  void endRun();
  void clearCounts();
  void undoLastBallot();

  // Candidate list (main_candidates.cpp).
  void editCandidates();
  void addCandidate(int tag);
  void renumberCandidates() override;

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
  std::vector<MergedStation> mergedStations() override;
  int withdrawStation(const MergedStation& station) override;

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
  void electionFactsChanged() override;
  // Brings the majority line, the badges and the over-issued warning up to
  // the snapshot.
  void refreshElected();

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
  void buildMenu();
  QAction* addCommand(QMenu* menu, const QString& caption, const QKeySequence& keys,
                      std::function<void()> handler);
  // Runs a command only when its action is shown and enabled.
  void runCommand(QAction* a, const std::function<void()>& handler);
  void placeBottomPanel();
  // Height the last-ballot strip takes now: none when it is off or no run
  // is open.
  int lastBallotStripHeight() const;
  // The one place the window follows the session.
  void render(CountingSession::Changes what);
  void renderCommands();
  void renderPhase();
  void renderTally();
  void renderCounters(const BallotCounters& c);
  void renderDraft();
  QString seatsLabelText() const;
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
  bool settingsApplied_ = false;  // the info row has been laid out once
  // Whether the info row was laid out with room for the over-issued
  // warning, and where the warning stands in it.
  bool overIssuedLaidOut_ = false;
  int overIssuedLeft_ = 0;
  bool askingAboutBallot_ = false;  // a question about the current ballot is open
  // Since the last ballot was stored: a second click of a double click on
  // 确定 comes within the double-click interval.
  QElapsedTimer sinceStored_;
  // Modifiers of the last mouse or key event that reached the confirm button.
  Qt::KeyboardModifiers confirmModifiers_;
  // Whether that event was the mouse's: a key on the focused button is one
  // ballot per press, a click may be half of a double click.
  bool confirmByMouse_ = false;
  int bottomPanelHeight_ = 122;
  bool showLastBallot_ = true;  // 显示上一张选票
  DisplayLook look_;            // as last applied
  // Height of the info-label row along the chart's bottom edge.
  static constexpr int kInfoRowHeight = 52;
};

}  // namespace qm
