/*
 * Shows a finished comparison of two counts in two read-only tables, one for the ballots that
 * differ and one for the candidates' counts. The constructor fills both once from the stored
 * result, and nothing here changes that result afterwards. Saving writes the same stored result
 * rather than the table cells, so the spreadsheet does not depend on what the widgets show.
 */
#include "merge/count_check_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "documents/exports.h"
#include "documents/xls_writer.h"

namespace qm {

namespace {

// Zero stands for a ballot that one side does not have, so its cell is left empty instead of
// showing a number 0. Positions start at 1 and so are shown.
QTableWidgetItem* NumberItem(qint64 n) {
  auto* item = new QTableWidgetItem(n == 0 ? QString() : QString::number(n));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidget* Table(const QStringList& header, QWidget* parent) {
  auto* t = new QTableWidget(0, int(header.size()), parent);
  t->setHorizontalHeaderLabels(header);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->verticalHeader()->hide();
  return t;
}

}  // namespace

// The result is moved into check_, so the body must read check_ and not the emptied parameter. The
// prompter is kept by reference and has to outlive the dialog.
CountCheckDialog::CountCheckDialog(CountCheck check, Prompter& prompter, QWidget* parent)
    : QDialog(parent), check_(std::move(check)), prompter_(prompter) {
  setWindowTitle(QStringLiteral("核对结果"));
  summaryLabel = new QLabel(check_.summary(), this);
  summaryLabel->setWordWrap(true);

  ballotTable = Table(
      {QStringLiteral("序号"), QStringLiteral("本站票号"), QStringLiteral("对方票号"),
       QStringLiteral("本站票类型"), QStringLiteral("对方票类型"), QStringLiteral("不一致的标记")},
      this);
  ballotTable->setRowCount(int(check_.differing.size()));
  for (int r = 0; r < int(check_.differing.size()); ++r) {
    const CheckedBallot& b = check_.differing[size_t(r)];
    ballotTable->setItem(r, 0, NumberItem(b.position));
    ballotTable->setItem(r, 1, NumberItem(b.ownNumber));
    ballotTable->setItem(r, 2, NumberItem(b.otherNumber));
    ballotTable->setItem(r, 3, new QTableWidgetItem(b.ownType));
    ballotTable->setItem(r, 4, new QTableWidgetItem(b.otherType));
    ballotTable->setItem(r, 5, new QTableWidgetItem(MarkDifferenceText(b, check_.candidates)));
  }
  ballotTable->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
  // With no differing ballots the empty table is hidden, and the candidate table gets its space.
  ballotTable->setVisible(!check_.differing.empty());

  candidateTable =
      Table({QStringLiteral("候选人"), QStringLiteral("本站赞成"), QStringLiteral("对方赞成"),
             QStringLiteral("本站不赞成"), QStringLiteral("对方不赞成"), QStringLiteral("本站弃权"),
             QStringLiteral("对方弃权")},
            this);
  candidateTable->setRowCount(int(check_.candidateCounts.size()));
  for (int r = 0; r < int(check_.candidateCounts.size()); ++r) {
    const CandidateCheck& c = check_.candidateCounts[size_t(r)];
    candidateTable->setItem(r, 0, new QTableWidgetItem(c.name));
    // k runs over yes, no and blank, and each takes a pair of columns after the name. For k = 1
    // the columns are 3 and 4, which are 本站不赞成 and 对方不赞成 in the header above; a change to either
    // order must be made in both.
    for (size_t k = 0; k < 3; ++k) {
      auto* own = new QTableWidgetItem(QString::number(c.own[k]));
      auto* other = new QTableWidgetItem(QString::number(c.other[k]));
      for (QTableWidgetItem* item : {own, other}) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A count that differs stands out.
        if (c.own[k] != c.other[k]) item->setForeground(Qt::red);
      }
      candidateTable->setItem(r, 1 + 2 * int(k), own);
      candidateTable->setItem(r, 2 + 2 * int(k), other);
    }
  }

  saveButton = new QPushButton(kCountCheckSaveButton, this);
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
  // The action role neither accepts nor rejects, so the dialog stays open after saving and the
  // result can be saved again.
  buttons->addButton(saveButton, QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(summaryLabel);
  lay->addWidget(ballotTable, 1);
  lay->addWidget(new QLabel(QStringLiteral("各候选人的票数："), this));
  lay->addWidget(candidateTable, 1);
  lay->addWidget(buttons);
  resize(900, 600);
}

// An empty path ends the save without a message. The success message is reached only when
// SaveCountCheck returned without throwing; exceptions other than the two caught types pass
// through to the caller.
void CountCheckDialog::save() {
  const QString path =
      prompter_.saveFile({QStringLiteral("保存核对结果"), QStringLiteral("xls"),
                          QStringLiteral("Excel文件|*.xls"), kCountCheckFileName, QString()});
  if (path.isEmpty()) return;
  // As every export says it: the short message, then the reason.
  try {
    SaveCountCheck(check_, path);
  } catch (const XlsError& e) {
    prompter_.message(QStringLiteral("导出出错!\n") + e.message());
    return;
  } catch (const ExportWriteError& e) {
    prompter_.message(QStringLiteral("导出出错!\n") + e.message());
    return;
  }
  prompter_.message(QStringLiteral("数据已成功导出!"));
}

}  // namespace qm
