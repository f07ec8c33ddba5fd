// Merging the ballots counted at another station.
#include "app/main_window.h"
#include "db/schema.h"
#include "merge/merge.h"

namespace qm {

void MainWindow::mergeStation() {
  const QString file =
      prompter().openFile({kMergeTitle, QStringLiteral("mdb"), kMergeFilter, QString(), QString()});
  if (file.isEmpty()) return;
  const QString own = programDir() + QString::fromLatin1(kDatabaseFileName);
  const SessionMessage m = session_->mergeStation(own, file, [this](const Question& q) {
    using Answer = Prompter::Answer;
    return prompter().ask(q.text, QStringLiteral("提示"), Prompter::Icon::Warning,
                          Prompter::Buttons::YesNo,
                          q.defaultAccept ? Answer::Yes : Answer::No) == Answer::Yes;
  });
  if (m.isError) {
    prompter().error(m.text);
  } else if (m) {
    prompter().message(m.text);
  }
}

}  // namespace qm
