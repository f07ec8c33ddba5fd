#include "candidates/candidate_name.h"

#include <sqlite3.h>

#include "db/database.h"

namespace qm {

QString CandidateNameProblem(const QString& name) {
  bool visible = false;
  for (const QChar c : name) visible = visible || !c.isSpace();
  if (!visible) return QStringLiteral("姓名为空");
  if (name.front() >= QLatin1Char('0') && name.front() <= QLatin1Char('9'))
    return QStringLiteral("姓名不能以数字开头");
  static const QString kRefused = QStringLiteral("(),;/?\\\"'");
  for (const QChar c : name) {
    if (c == QLatin1Char('\t')) return QStringLiteral("姓名中不能有制表符");
    if (c.unicode() < 0x20 || c.category() == QChar::Other_Control)
      return QStringLiteral("姓名中不能有控制字符");
    if (kRefused.contains(c)) return QStringLiteral("姓名中不能有“%1”").arg(c);
  }
  // The engine matches column names without regard to the case of ASCII
  // letters.
  if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 ||
      name == QStringLiteral("票类型"))
    return QStringLiteral("与明细表固有的列同名");
  return {};
}

int MaxCandidates(Database& db) {
  constexpr int kOwnColumns = 2;  // id, 票类型
  // The engine's own figure (2000 unless it was built otherwise).
  constexpr int kEngineDefault = 2000;
  sqlite3* h = db.rawHandle();
  const int columns = h ? sqlite3_limit(h, SQLITE_LIMIT_COLUMN, -1) : kEngineDefault;
  return columns - kOwnColumns;
}

QString MaxCandidatesText(int max) {
  return QStringLiteral("候选人最多 %1 名").arg(max);
}

}  // namespace qm
