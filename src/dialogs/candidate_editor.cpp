/*
 * Builds the candidate list dialog and turns its buttons into calls on the table model for single
 * rows and on the counting session for the whole list. Typed text passes through two steps on its
 * way to the database: commitEdit moves it from the open cell into the model's edited row, and
 * post stores that row. Handlers that read or reload the stored list therefore begin with
 * postPending and stop when it fails, while clearList and navCancel drop the edited row. A model
 * reset puts the cursor back on the first row, and updateNavigator then sets the navigator
 * buttons. The button icons are drawn in code.
 */
#include "dialogs/candidate_editor.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "candidates/candidate_list.h"
#include "candidates/candidate_name.h"
#include "candidates/candidate_table_model.h"
#include "candidates/text_import.h"
#include "dialogs/guarded.h"
#include "session/counting_session.h"
#include "session/worker_jobs.h"
#include "ui/background_work.h"

namespace qm {

namespace {

// Each value needs its own case in PaintGlyph; the switch there has no default, so a value without
// one gives an empty icon.
enum class Glyph { Insert, Delete, Edit, Post, Cancel, Refresh, Clear, Sort, Import };

const QColor kGreen(0x1E, 0x8E, 0x3E);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kBlue(0x1F, 0x5F, 0xBF);
const QColor kInk(0x45, 0x4F, 0x5A);

// Draws a glyph on a 32×32 design grid.
void PaintGlyph(QPainter& p, Glyph g) {
  p.setRenderHint(QPainter::Antialiasing);
  // Sets a round-ended stroke and also clears the brush, so a filled shape has to set its brush
  // after calling this, not before.
  auto pen = [&](const QColor& c, qreal w) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
  };
  switch (g) {
    case Glyph::Insert:
      pen(kGreen, 4.5);
      p.drawLine(QPointF(16, 6), QPointF(16, 26));
      p.drawLine(QPointF(6, 16), QPointF(26, 16));
      break;
    case Glyph::Delete:
      pen(kRed, 4.5);
      p.drawLine(QPointF(6, 16), QPointF(26, 16));
      break;
    case Glyph::Edit: {
      // A pencil, tip down-left.
      QPainterPath body;
      body.moveTo(8, 20);
      body.lineTo(20, 8);
      body.lineTo(24, 12);
      body.lineTo(12, 24);
      body.closeSubpath();
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(QColor(0xF2, 0xB1, 0x34));
      p.drawPath(body);
      QPainterPath tip;
      // The tip shares the edge from (8,20) to (12,24) with the body, so the two parts meet
      // without a gap.
      tip.moveTo(8, 20);
      tip.lineTo(12, 24);
      tip.lineTo(6, 26);
      tip.closeSubpath();
      p.setBrush(kInk);
      p.drawPath(tip);
      break;
    }
    case Glyph::Post:
      pen(kGreen, 4.5);
      p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
      break;
    case Glyph::Cancel:
      pen(kRed, 4.5);
      p.drawLine(QPointF(8, 8), QPointF(24, 24));
      p.drawLine(QPointF(24, 8), QPointF(8, 24));
      break;
    case Glyph::Refresh: {
      pen(kBlue, 3.5);
      // Angles are in sixteenths of a degree, counterclockwise from three o'clock: the arc starts
      // at 60° and runs 280° to 340°, leaving an 80° gap on the right. The arrowhead below sits
      // over the 60° end.
      p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(19, 3);
      head.lineTo(26, 9);
      head.lineTo(17, 12);
      head.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawPath(head);
      break;
    }
    case Glyph::Clear: {
      // A waste bin.
      p.setPen(QPen(kInk, 2));
      p.setBrush(QColor(0xE8, 0xEA, 0xED));
      p.drawRoundedRect(QRectF(9, 10, 14, 18), 2, 2);
      pen(kInk, 2.5);
      p.drawLine(QPointF(6, 9), QPointF(26, 9));
      p.drawLine(QPointF(13, 5.5), QPointF(19, 5.5));
      pen(kRed, 2);
      for (qreal x : {13.0, 16.0, 19.0}) p.drawLine(QPointF(x, 14), QPointF(x, 24));
      break;
    }
    case Glyph::Sort: {
      // Numbered rows with a downward arrow: "give the numbers in order".
      QFont f = p.font();
      // The size is in grid units, since the painter is already scaled; it grows with the icon
      // like the lines do.
      f.setPixelSize(9);
      f.setBold(true);
      p.setFont(f);
      const char* digits[3] = {"1", "2", "3"};
      for (int i = 0; i < 3; ++i) {
        // The rows start at 5, 14 and 23, so their bars lie at 9, 18 and 27, each level with the
        // middle of its digit's box.
        const qreal y = 5 + i * 9;
        p.setPen(kBlue);
        p.drawText(QRectF(13, y - 1, 7, 10), Qt::AlignCenter, QString::fromLatin1(digits[i]));
        pen(kInk, 2.5);
        p.drawLine(QPointF(22, y + 4), QPointF(28, y + 4));
      }
      pen(kGreen, 3);
      // The shaft stops at 25, inside the triangle that spans 21 to 29, so its round end does not
      // show beyond the point.
      p.drawLine(QPointF(7, 5), QPointF(7, 25));
      p.setPen(Qt::NoPen);
      p.setBrush(kGreen);
      p.drawPolygon(QPolygonF({QPointF(2, 21), QPointF(12, 21), QPointF(7, 29)}));
      break;
    }
    case Glyph::Import: {
      // A text page with an arrow coming in.
      QPainterPath page;
      page.moveTo(11, 3);
      page.lineTo(22, 3);
      page.lineTo(28, 9);
      page.lineTo(28, 29);
      page.lineTo(11, 29);
      page.closeSubpath();
      p.setPen(QPen(kInk, 1.8));
      p.setBrush(Qt::white);
      p.drawPath(page);
      p.drawPolyline(QPolygonF({QPointF(22, 3), QPointF(22, 9), QPointF(28, 9)}));
      pen(QColor(0x9A, 0xA4, 0xAE), 1.8);
      for (qreal y : {14.0, 18.5, 23.0}) p.drawLine(QPointF(17, y), QPointF(25, y));
      pen(kBlue, 3.5);
      p.drawLine(QPointF(3, 18.5), QPointF(11, 18.5));
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      // Drawn last, because the arrow overlaps the page's left edge at 11 and has to lie on top of
      // it.
      p.drawPolygon(QPolygonF({QPointF(10, 12.5), QPointF(16, 18.5), QPointF(10, 24.5)}));
      break;
    }
  }
}

// Paints the glyph anew for each size instead of stretching one bitmap, so strokes stay sharp. The
// scale maps the 32-unit grid to the pixmap: at 48 pixels one unit is 1.5 pixels.
QIcon GlyphIcon(Glyph g) {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content; without the fill, stray pixels could show around the
    // glyph.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.scale(size / 32.0, size / 32.0);
    PaintGlyph(p, g);
    // Painting has to be finished before the icon takes the pixmap.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QToolButton* MakeButton(QWidget* parent, const char* name, Glyph g, const QString& hint, int size) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(GlyphIcon(g));
  // Leaves five pixels around the icon on each side: a 30-pixel button gets a 20-pixel icon, a
  // 44-pixel one gets 34.
  b->setIconSize(QSize(size - 10, size - 10));
  b->setFixedSize(size, size);
  b->setToolTip(hint);
  b->setAutoRaise(false);
  return b;
}

// The grid shows what is stored after a change of the whole list, whether
// or not it went through.
struct RefreshAtEnd {
  CandidateTableModel* model;
  // Runs on a normal return and also when an exception leaves the scope, so declare the object
  // before the call that changes the list.
  ~RefreshAtEnd() { model->refresh(); }
};

}  // namespace

// Does nothing unless a cell editor is open. The text is committed before the editor closes, as
// closing alone would lose it; the row itself is still not posted afterwards.
void CandidateGrid::commitEdit() {
  if (state() != EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

CandidateEditor::CandidateEditor(CountingSession& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent), session_(session), prompter_(prompter) {
  setWindowTitle(QStringLiteral("编辑代表信息"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setModal(true);

  candidateModel = new CandidateTableModel(session_.election().db(), this);
  candidateModel->setObjectName(QStringLiteral("candidateModel"));
  candidateModel->reportError = [this](const QString& m) { prompter_.error(m); };
  // Row changes made in the grid are handed to the session to carry out, so the model does not
  // write behind its back.
  candidateModel->writeRows = [this](const std::function<void(Database&)>& write) {
    session_.editCandidateRows(write);
  };

  grid = new CandidateGrid(this);
  grid->setObjectName(QStringLiteral("grid"));
  // The view gets its selection model from this call, so the connections to selectionModel()
  // further down must come after it.
  grid->setModel(candidateModel);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // Fixed sections keep the user from dragging a column wider than the grid's computed width,
  // which has no horizontal scroll bar to make up for it.
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->verticalHeader()->setFixedWidth(18);
  grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid->setColumnWidth(CandidateTableModel::IdColumn, 68);
  grid->setColumnWidth(CandidateTableModel::NameColumn, 151);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Shown even for a short list, so the width reserved for it below is right at every list length.
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Exactly the indicator column, the two data columns and the scroll bar.
  grid->setFixedWidth(18 + 68 + 151 + grid->verticalScrollBar()->sizeHint().width() +
                      2 * grid->frameWidth());
  grid->setMinimumHeight(340);

  navigator = new QWidget(this);
  navigator->setObjectName(QStringLiteral("navigator"));
  auto* nav = new QHBoxLayout(navigator);
  nav->setContentsMargins(0, 0, 0, 0);
  nav->setSpacing(2);
  insertButton = MakeButton(navigator, "insertButton", Glyph::Insert, QStringLiteral("添加"), 30);
  deleteButton = MakeButton(navigator, "deleteButton", Glyph::Delete, QStringLiteral("删除"), 30);
  editButton = MakeButton(navigator, "editButton", Glyph::Edit, QStringLiteral("编辑"), 30);
  postButton = MakeButton(navigator, "postButton", Glyph::Post, QStringLiteral("保存"), 30);
  cancelButton = MakeButton(navigator, "cancelButton", Glyph::Cancel, QStringLiteral("取消"), 30);
  refreshButton =
      MakeButton(navigator, "refreshButton", Glyph::Refresh, QStringLiteral("刷新"), 30);
  for (QToolButton* b :
       {insertButton, deleteButton, editButton, postButton, cancelButton, refreshButton})
    nav->addWidget(b);
  nav->addStretch();

  clearButton = MakeButton(this, "clearButton", Glyph::Clear, QStringLiteral("清空"), 44);
  renumberButton = MakeButton(this, "renumberButton", Glyph::Sort, QStringLiteral("整理编号"), 44);
  importButton = MakeButton(this, "importButton", Glyph::Import,
                            QStringLiteral("从文本文件导入(一个候选人一行)"), 44);

  hintLabel = new QLabel(this);
  hintLabel->setObjectName(QStringLiteral("hintLabel"));
  hintLabel->setText(
      QStringLiteral("说明：\n\n"
                     "1、姓名不能以数字开头，不能包含(),;/?\\等特殊符号；\u3000\n\n"
                     "2、姓名不能重复；\n\n"
                     "3、录入或导入完毕，请整理编号。"));
  hintLabel->setWordWrap(true);
  hintLabel->setFixedWidth(200);
  hintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(grid, 1);
  left->addWidget(navigator);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(8);
  tools->addWidget(clearButton);
  tools->addWidget(renumberButton);
  tools->addWidget(importButton);
  tools->addStretch();
  auto* right = new QVBoxLayout;
  right->setSpacing(16);
  right->addLayout(tools);
  right->addWidget(hintLabel);
  right->addStretch();
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(12, 12, 12, 12);
  lay->setSpacing(16);
  lay->addLayout(left);
  lay->addLayout(right);

  // Wraps a handler in RunGuarded, so a database error ends in the error box and not in Qt's event
  // loop, which must not see exceptions. The returned lambda copies the member pointer, because it
  // outlives this constructor.
  auto guarded = [this](void (CandidateEditor::*handler)()) {
    return [this, handler] { RunGuarded(prompter_, [this, handler] { (this->*handler)(); }); };
  };
  connect(insertButton, &QToolButton::clicked, this, guarded(&CandidateEditor::navInsert));
  connect(deleteButton, &QToolButton::clicked, this, guarded(&CandidateEditor::navDelete));
  connect(editButton, &QToolButton::clicked, this, guarded(&CandidateEditor::navEdit));
  connect(postButton, &QToolButton::clicked, this, guarded(&CandidateEditor::navPost));
  connect(cancelButton, &QToolButton::clicked, this, guarded(&CandidateEditor::navCancel));
  connect(refreshButton, &QToolButton::clicked, this, guarded(&CandidateEditor::navRefresh));
  connect(clearButton, &QToolButton::clicked, this, guarded(&CandidateEditor::clearList));
  connect(renumberButton, &QToolButton::clicked, this, guarded(&CandidateEditor::renumber));
  connect(importButton, &QToolButton::clicked, this, guarded(&CandidateEditor::importFromText));

  // Leaving the edited row posts it, as in any data grid; a row the database
  // refuses keeps the cursor.
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            // Arriving on the row being edited must not post it, as when navInsert moves the
            // cursor to the row it has just appended.
            if (!candidateModel->isEditing() || current.row() == candidateModel->editingRow())
              return;
            if (!candidateModel->post() && previous.isValid()) {
              // Moving back fires this same slot again, but then the current row is the edited one
              // and the test above ends it, so there is no loop.
              grid->selectionModel()->setCurrentIndex(previous,
                                                      QItemSelectionModel::ClearAndSelect);
            }
          });
  connect(candidateModel, &CandidateTableModel::stateChanged, this,
          &CandidateEditor::updateNavigator);
  // Like a data set, the grid always has a current row when there is one.
  connect(candidateModel, &QAbstractItemModel::modelReset, this, [this] {
    // A reset leaves the view without a current index, so one is chosen here. The navigator is
    // updated explicitly as well, because with an empty list no cursor move would trigger it.
    if (candidateModel->rowCount() > 0) grid->setCurrentIndex(candidateModel->index(0, 0));
    updateNavigator();
  });
  // The slot above only sees later resets; the rows loaded when the model was built need their
  // cursor set here.
  if (candidateModel->rowCount() > 0) grid->setCurrentIndex(candidateModel->index(0, 0));
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CandidateEditor::updateNavigator);
  updateNavigator();
  // Comes last, since the size hint is only right once all widgets and layouts are in place.
  setFixedSize(sizeHint());
}

CandidateEditor::~CandidateEditor() = default;

void CandidateEditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A widget may have no screen of its own yet, hence the primary one as a fallback. The available
  // geometry leaves out the taskbar.
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    move(s->availableGeometry().center() - rect().center());
  }
}

// Saving and cancelling need a row in edit, starting an edit needs a row and no edit under way,
// and deleting needs just a row. With an empty list and no edit all four are off, while insert and
// refresh stay enabled.
void CandidateEditor::updateNavigator() {
  const bool editing = candidateModel->isEditing();
  const bool hasRow = grid->currentIndex().isValid();
  deleteButton->setEnabled(hasRow);
  editButton->setEnabled(hasRow && !editing);
  postButton->setEnabled(editing);
  cancelButton->setEnabled(editing);
}

// The order matters: posting first would store the row without the text still standing in the open
// cell. Callers rely on post() succeeding when no row is being edited.
bool CandidateEditor::postPending() {
  grid->commitEdit();
  return candidateModel->post();
}

// The close button and Escape reach this through reject(), so every usual way of closing the
// dialog passes the check below.
void CandidateEditor::done(int r) {
  // What was typed is kept: closing posts the edited row. A row the database
  // refuses keeps the editor open, so that it can be fixed or cancelled.
  if (!postPending()) return;
  QDialog::done(r);
}

void CandidateEditor::navInsert() {
  grid->commitEdit();
  const int row = candidateModel->appendRecord();
  // A negative row means no record was added; the cursor then stays where it is.
  if (row < 0) return;
  const QModelIndex idx = candidateModel->index(row, CandidateTableModel::IdColumn);
  grid->setCurrentIndex(idx);
  grid->scrollTo(idx);
  // Typing begins in the number column; the cell has to be current and in view before its editor
  // opens.
  grid->edit(idx);
}

void CandidateEditor::navDelete() {
  // Ends the open cell editor before the question appears, so no half-typed cell stays open behind
  // the box or over a deleted row.
  grid->commitEdit();
  const QModelIndex idx = grid->currentIndex();
  if (!idx.isValid()) return;
  if (prompter_.ask(QStringLiteral("删除记录？"), QStringLiteral("确认"), Prompter::Icon::Warning,
                    Prompter::Buttons::YesNo, Prompter::Answer::Yes) != Prompter::Answer::Yes) {
    return;
  }
  candidateModel->deleteRecord(idx.row());
}

void CandidateEditor::navEdit() {
  const QModelIndex idx = grid->currentIndex();
  // The model must accept the row for editing before the cell editor opens; if it declines,
  // nothing opens.
  if (!idx.isValid() || !candidateModel->editRecord(idx.row())) return;
  grid->edit(idx);
}

void CandidateEditor::navPost() {
  // The result can be ignored: a refused row stays in edit, to be corrected or cancelled.
  postPending();
}

// Unlike the other handlers this one does not call commitEdit, as the typed text is to be dropped.
// The cell editor is closed before the model cancels the row, so no open cell keeps the discarded
// text.
void CandidateEditor::navCancel() {
  if (QWidget* editor = grid->indexWidget(grid->currentIndex())) {
    grid->closePersistentEditor(grid->currentIndex());
    editor->close();
  }
  candidateModel->cancel();
  grid->viewport()->update();
}

void CandidateEditor::navRefresh() {
  // Reloading would drop an unposted row, so it is stored first; if it is refused, the reload is
  // skipped and the text is kept.
  if (!postPending()) return;
  candidateModel->refresh();
}

void CandidateEditor::clearList() {
  if (prompter_.ask(kClearCandidatesQuestion, QStringLiteral("提示"), Prompter::Icon::Warning,
                    Prompter::Buttons::YesNo, Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  // The edited row is dropped, not posted: it would be cleared anyway, and a refused name must not
  // block the clearing.
  grid->commitEdit();
  candidateModel->cancel();
  RefreshAtEnd refresh{candidateModel};
  session_.clearCandidates();
}

void CandidateEditor::renumber() {
  // A row that cannot be stored stops the renumbering, since its typed number would be missing
  // from the order.
  if (!postPending()) return;
  // Numbers typed into the grid give the order: the session reads the list
  // afresh.
  session_.renumberCandidates();
  candidateModel->refresh();
}

void CandidateEditor::importFromText() {
  if (!postPending()) return;
  // Checked after posting, so a row the user has just typed counts as a candidate too.
  if (session_.election().candidateCount() > 0) {
    prompter_.message(kImportListNotEmpty);
    return;
  }
  const QString path = prompter_.openFile({QStringLiteral("打开"), QStringLiteral("txt"),
                                           QStringLiteral("文本文件|*.txt"), QString(), QString()});
  // An empty path means the user closed the file box without choosing.
  if (path.isEmpty()) return;

  QByteArray bytes;
  try {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      throw TextFileError(QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString()));
    }
    bytes = f.readAll();
    // readAll() cannot report a failure itself and returns whatever it got, so without this test a
    // file that broke off midway would pass as a shorter list.
    if (f.error() != QFileDevice::NoError) {
      throw TextFileError(QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString()));
    }
  } catch (const TextFileError& e) {
    prompter_.error(e.message);
    return;
  }

  // UTF-8 and UTF-16 files with a byte-order mark are read as what they are;
  // the names are checked by the same rules as everywhere else.
  const CandidateFile file = ReadCandidateFile(bytes);
  const QString leftOut = LeftOutText(file);
  // Lines count from 1, and 0 means the whole file was readable. Names before the unreadable line
  // are still imported.
  const QString unreadable =
      file.unreadableLine > 0
          ? QStringLiteral("第%1行不是可读的文字，从这一行起没有导入。").arg(file.unreadableLine)
          : QString();
  if (file.names.isEmpty()) {
    // With no names at all, the unreadable line is the likelier reason and is told first;
    // otherwise the file simply holds no names.
    if (file.unreadableLine > 0) {
      prompter_.message(kImportFailed + QStringLiteral("\n") + unreadable);
    } else {
      QString text =
          QStringLiteral("文件“%1”中没有候选人姓名，没有导入。").arg(QFileInfo(path).fileName());
      if (!leftOut.isEmpty()) text += QLatin1Char('\n') + leftOut;
      prompter_.message(text);
    }
    return;
  }
  // A list the ballot table cannot hold is refused whole, before anything
  // is stored.
  if (const int max = MaxCandidates(session_.election().db()); file.names.size() > max) {
    prompter_.message(MaxCandidatesText(max) +
                      QStringLiteral("，文件中有 %1 个姓名，没有导入。请分开选举或删减名单。")
                          .arg(file.names.size()));
    return;
  }

  std::optional<ImportResult> imported;
  {
    // The inner block makes the refresh happen before the result messages, so the grid already
    // shows the stored list when the user reads them.
    RefreshAtEnd refresh{candidateModel};
    // The names go in on a worker, on a connection of its own and in one
    // transaction: the editor and the chart behind it keep painting, and a
    // cancelled import leaves the list as it was.
    std::vector<QWidget*> controls = {grid};
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) controls.push_back(b);
    imported = session_.importCandidates(file.names, [&](const std::function<void()>& work) {
      HoldWhileWorking hold(this, controls);
      return BackgroundWork::run(
          this, {QStringLiteral("导入"), QStringLiteral("正在导入候选人……"), QString(), true},
          work);
    });
  }
  // An empty result stands for a cancelled import, which differs from an import that stored no
  // names.
  if (!imported) {
    prompter_.message(kImportCancelled);
    return;
  }
  const ImportResult& result = *imported;
  QStringList told;
  // failedLine counts within the names, not the lines of the file, and starts at 1: with 4,
  // names.at(3) is the one that failed.
  if (result.failedLine > 0) {
    told << kImportFailed
         << QStringLiteral("已导入 %1 名候选人，“%2”及其后的姓名没有导入。")
                .arg(result.inserted)
                .arg(file.names.at(result.failedLine - 1));
  } else if (!unreadable.isEmpty()) {
    told << kImportFailed << QStringLiteral("已导入 %1 名候选人。").arg(result.inserted)
         << unreadable;
  } else if (!leftOut.isEmpty()) {
    told << QStringLiteral("已导入 %1 名候选人。").arg(result.inserted);
  }
  if (!leftOut.isEmpty()) told << leftOut;
  // A complete import with nothing left out produces no message; the refreshed grid shows the
  // result.
  if (!told.isEmpty()) prompter_.message(told.join(QLatin1Char('\n')));
}

}  // namespace qm
