#include "tally/run_checks.h"

#include <QHash>

#include "tally/name_text.h"

namespace qm {

bool BatchNeedsQuestion(int n, std::optional<int> ballotsLeft) {
  return n > (ballotsLeft ? *ballotsLeft : kBatchQuestionLimit);
}

QString BatchQuestionText(int n) {
  // Without the ballots issued nothing else is known: the batch is only
  // larger than any a count usually has.
  return QStringLiteral(
             "批量数量为%1张，超过了%2张，请核对是否输错了批量数量。确定按%1张相同的选票保存吗？")
      .arg(n)
      .arg(kBatchQuestionLimit);
}

QString AskDiscardBallotsText(int ballots) {
  return QStringLiteral("现有 %1 张选票将被清除，确定开始新的唱票吗？").arg(ballots);
}

QString ExplainEngineError(const QString& engineMessage) {
  // Faults of the file and the disk are explained where every database
  // error is made (DbError); what is left here are the statement's own.
  // A DbError's message may carry that explanation already: the engine's
  // own words are its last line.
  const QString engineWords = engineMessage.section(QLatin1Char('\n'), -1);
  const QString explained = ExplainDbError(-1, engineWords);
  if (explained != engineWords) return explained;
  struct Known {
    const char* part;  // lower case
    const char* explanation;
  };
  static const Known known[] = {
      {"no such table", "数据库中缺少所需的表，请重新开始唱票"},
      {"no such column", "明细表与候选人名单不一致，请重新开始唱票"},
      {"ambiguous column", "明细表的列名有冲突"},
      {"constraint", "数据不符合数据库的约束"},
  };
  const QString lower = engineMessage.toLower();
  QString why = QStringLiteral("数据库出错");
  for (const Known& k : known) {
    if (lower.contains(QLatin1String(k.part))) {
      why = QString::fromUtf8(k.explanation);
      break;
    }
  }
  return engineMessage.trimmed().isEmpty()
             ? why
             : why + QStringLiteral("（") + engineMessage.trimmed() + QStringLiteral("）");
}

namespace {
// The engine compares column names without regard to the case of ASCII
// letters only.
QString FoldAscii(QString s) {
  for (QChar& ch : s)
    if (ch.unicode() < 128) ch = ch.toLower();
  return s;
}
}  // namespace

QStringList CandidateNameProblems(const std::vector<Candidate>& list) {
  QStringList out;
  QHash<QString, int> seen;  // folded name -> first number
  for (const Candidate& c : list) {
    const QString folded = FoldAscii(c.name);
    // A name of spaces is no name: its bar would stand without one.
    if (TrimName(c.name).isEmpty()) {
      out << QStringLiteral("%1号：姓名为空").arg(c.id);
    } else if (folded == QStringLiteral("id") || c.name == QStringLiteral("票类型")) {
      out << QStringLiteral("%1号“%2”：与明细表固有的列同名").arg(c.id).arg(c.name);
    } else if (auto it = seen.constFind(folded); it != seen.constEnd()) {
      out << QStringLiteral("%1号“%2”：与%3号重名").arg(c.id).arg(c.name).arg(*it);
    } else {
      seen.insert(folded, c.id);
    }
  }
  return out;
}

}  // namespace qm
