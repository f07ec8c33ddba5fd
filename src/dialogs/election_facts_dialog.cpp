/*
 * Shows the stored delegate and ballot numbers with the base of the majority, and stores them
 * again on OK. An unknown number is an empty field on screen and an empty optional in the data, in
 * both directions. OK passes through enteredFacts, which checks the input, and then through the
 * session, which stores it; the dialog closes only when both succeed.
 */
#include "dialogs/election_facts_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/guarded.h"
#include "session/counting_session.h"
#include "settings/election_facts.h"

namespace qm {

namespace {

// Zero is shown as "0" and stays distinct from unknown, which gives an empty field.
QString FactText(const std::optional<int>& v) {
  return v ? QString::number(*v) : QString();
}

}  // namespace

ElectionFactsDialog::ElectionFactsDialog(CountingSession& session, Prompter& prompter,
                                         QWidget* parent)
    : QDialog(parent), session_(session), prompter_(prompter) {
  setWindowTitle(kElectionFactsTitle);
  const ElectionFacts f = ReadElectionFacts(session_.settings());

  auto edit = [this](const std::optional<int>& v) {
    auto* e = new QLineEdit(FactText(v), this);
    e->setPlaceholderText(QStringLiteral("未知"));
    e->setMaxLength(12);
    return e;
  };
  delegatesDueEdit = edit(f.delegatesDue);
  delegatesPresentEdit = edit(f.delegatesPresent);
  ballotsIssuedEdit = edit(f.ballotsIssued);
  baseBox = new QComboBox(this);
  // In the order of MajorityBase.
  baseBox->addItem(QStringLiteral("参加投票人数（收回选票）"));
  baseBox->addItem(QStringLiteral("实到代表"));
  baseBox->addItem(QStringLiteral("应到代表"));
  // The base's number serves as the list index, and enteredFacts turns the index back the same
  // way, so items and enum must keep the same order.
  baseBox->setCurrentIndex(int(f.base));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("应到代表"), delegatesDueEdit);
  form->addRow(QStringLiteral("实到代表"), delegatesPresentEdit);
  form->addRow(QStringLiteral("发出选票"), ballotsIssuedEdit);
  form->addRow(QStringLiteral("过半数的基数"), baseBox);

  auto* note =
      new QLabel(QStringLiteral("不知道的数字请留空。当选须获得超过基数一半的赞成票。"), this);
  note->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  // OK goes to this class's own accept(), which may keep the dialog open; Cancel leaves without
  // storing anything.
  connect(buttons, &QDialogButtonBox::accepted, this, &ElectionFactsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addWidget(note);
  lay->addWidget(buttons);
}

std::optional<ElectionFacts> ElectionFactsDialog::enteredFacts() {
  ElectionFacts f;
  // Each entry ties a field to its caption and to the member of f that receives its value, so one
  // loop checks all three.
  const struct {
    QLineEdit* edit;
    const char* caption;
    std::optional<int>* value;
  } fields[] = {{delegatesDueEdit, "应到代表", &f.delegatesDue},
                {delegatesPresentEdit, "实到代表", &f.delegatesPresent},
                {ballotsIssuedEdit, "发出选票", &f.ballotsIssued}};
  for (const auto& field : fields) {
    // Stops at the first field that does not parse, names it, and selects its text so that typing
    // replaces it.
    if (ParseFact(field.edit->text(), field.value)) continue;
    prompter_.error(QStringLiteral("“%1”必须是0到%2之间的整数，不知道时请留空。")
                        .arg(QString::fromUtf8(field.caption))
                        .arg(kFactMax));
    field.edit->setFocus();
    field.edit->selectAll();
    return std::nullopt;
  }
  // A combo box without a selection reports -1, which becomes 0; the bound 2 must grow if a base
  // is added.
  f.base = MajorityBase(qBound(0, baseBox->currentIndex(), 2));
  return f;
}

void ElectionFactsDialog::accept() {
  const std::optional<ElectionFacts> f = enteredFacts();
  if (!f) return;
  bool stored = false;
  RunGuarded(prompter_, [&] {
    session_.setElectionFacts(*f);
    // Reached only when storing did not throw. RunGuarded handles the error itself, so this flag
    // is how accept() learns of a failure and keeps the entered numbers on screen.
    stored = true;
  });
  if (!stored) return;
  QDialog::accept();
}

}  // namespace qm
