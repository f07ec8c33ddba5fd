#include "app/operator_console.h"
#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "display/projector_miniature.h"
#include "display/results_chart.h"
#include "tally/run_checks.h"

namespace qm {

namespace {

void Tell(Prompter& prompter, const SessionMessage& m) {
  if (m.isError) {
    prompter.error(m.text);
  } else {
    prompter.message(m.text);
  }
}

}  // namespace

void OperatorConsole::startRun() {
  const CountingSession::StartCheck check = session_->checkStart(resultsChart->page() == 1);
  if (check.refusal) {
    Tell(prompter_, check.refusal);
    return;
  }
  // The ballots of the last election go only when the operator says so.
  if (check.ballotsToDiscard > 0 &&
      prompter_.ask(AskDiscardBallotsText(check.ballotsToDiscard), QStringLiteral("提示"),
                    Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  if (const SessionMessage m = session_->startRun()) Tell(prompter_, m);
}

void OperatorConsole::endRun() {
  if (!networkAllowsEnd()) return;
  if (prompter_.ask(QStringLiteral("您确定唱票结束?(结束后将不能继续唱票，除非将现有唱票信息清空)"),
                    QStringLiteral("提示"), Prompter::Icon::Information, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  if (const SessionMessage m = session_->endRun()) Tell(prompter_, m);
}

void OperatorConsole::clearCounts() {
  if (prompter_.ask(QStringLiteral("清空所有候选人选票及明细？"), QStringLiteral("提示"),
                    Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                    Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  session_->clearCounts();
}

void OperatorConsole::undoLastBallot() {
  // The operator sees which ballot went: only this station's own are taken.
  const SessionMessage m = session_->undoLastBallot();
  if (!m) return;
  // With the last-ballot strip in sight it says which ballot went: no box
  // that costs a key press in the middle of the count.
  const bool undone = session_->snapshot().lastChange.kind == LastChange::Kind::Undone &&
                      m.text != kNothingToUndo && m.text != kNothingOwnToUndo && !m.isError;
  if (undone && projector->stripShowsChange()) return;
  Tell(prompter_, m);
}

void OperatorConsole::render(CountingSession::Changes what) {
  if (what & (CountingSession::PhaseChanged | CountingSession::CommandsChanged)) renderCommands();
  if (what & CountingSession::PhaseChanged) renderPhase();
  // The projector once, for the tally and the run's phase alike.
  if (what & CountingSession::TallyChanged)
    renderTally();
  else if (what & CountingSession::PhaseChanged)
    presentTally();
  if (what & CountingSession::DraftChanged) renderDraft();
  if (presenting()) miniature_->refreshSoon();
}

void OperatorConsole::renderCommands() {
  const std::pair<Command, QAction*> actions[] = {
      {Command::StartRun, startRunAction},
      {Command::CandidatesMenu, candidatesMenu->menuAction()},
      {Command::AddCandidate, addCandidateAction},
      {Command::AddWriteIn, addWriteInAction},
      {Command::EditCandidates, editCandidatesAction},
      {Command::Settings, settingsAction},
      {Command::ClearCounts, clearCountsAction},
      {Command::UndoLastBallot, undoLastBallotAction},
      {Command::EndRun, endRunAction},
      {Command::ExportMenu, exportMenu->menuAction()},
  };
  for (const auto& [command, action] : actions) {
    const CommandOffer o = session_->offer(command);
    action->setVisible(o.shown);
    action->setEnabled(o.enabled);
  }
  confirmButton->setVisible(session_->offer(Command::ConfirmBallot).shown);
  // Merging adds ballots and the merge records withdraw them: neither while
  // the stored ones cannot be counted.
  const bool ballotsReadable = session_->ballotsDamaged().isEmpty();
  for (QAction* a : {mergeStationAction, mergeRecordsAction}) a->setVisible(ballotsReadable);
}

void OperatorConsole::renderPhase() {
  // Announced once per change of phase: what a new phase brings.
  const RunPhase phase = session_->phase();
  if (phase == RunPhase::Open) {
    // The buttons of the ballot come with the next rebuild of the row.
    buttonRebuildTimer.start();
  } else if (phase == RunPhase::Ended) {
    buttonRebuildTimer.stop();
    for (MarkButton* b : markButtons) b->hide();
    projector->showMarks({});
  }
}

ProjectorRun OperatorConsole::projectorRun() const {
  ProjectorRun run;
  run.seats = session_->runState().seats;
  run.seatsAsStandard = session_->phase() != RunPhase::NotStarted;
  run.open = session_->runOpen();
  run.ended = session_->phase() == RunPhase::Ended;
  return run;
}

void OperatorConsole::showOnProjector(const ProjectorLook& look) {
  projector->present(shownSnapshot(), projectorRun(), look);
}

void OperatorConsole::renderTally() {
  presentTally();
  candidatesLoaded();
}

void OperatorConsole::presentTally() {
  // The seats label states the standard once a run has started; the
  // last-ballot strip comes and goes with the open run. Before the settings
  // are applied the projector has no look yet.
  if (settingsApplied_)
    showOnProjector(projector->look());
  else
    projector->present(shownSnapshot());
}

void OperatorConsole::renderDraft() {
  const std::vector<int>& draft = session_->draft();
  for (size_t i = 0; i < markButtons.size() && i < draft.size(); ++i) {
    markButtons[i]->setGlyph(draft[i]);
  }
  // The hall sees the ballot being entered under the bars when the buttons
  // are on the operator's screen.
  const bool showMarks = presenting() && !markButtons.empty() && !markButtons.front()->isHidden();
  projector->showMarks(showMarks ? draft : std::vector<int>{});
}

}  // namespace qm
