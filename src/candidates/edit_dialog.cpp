/*
 * Builds and runs the modal window in which the candidate table is edited by hand, cleared,
 * renumbered or filled from a text file. Typed text travels in two steps: commitEdit moves it from
 * the open cell editor into the model, and post writes the model's edited row to the table, so
 * handlers that depend on stored rows go through PostPending first and stop when it fails.
 * Clearing, renumbering and importing change the table without going through the model, which is
 * why they end with refresh(). The model's signals drive the navigator buttons through
 * UpdateNavigator.
 */
#include "candidates/edit_dialog.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "candidates/candidate_list.h"
#include "candidates/candidate_table_model.h"
#include "candidates/text_import.h"

namespace qm {

namespace {

// Each value needs its own case in PaintGlyph, which has no default branch; a value without one
// would give a fully transparent icon.
enum class Glyph { Insert, Delete, Edit, Post, Cancel, Refresh, Clear, Sort, Import };

const QColor kGreen(0x1E, 0x8E, 0x3E);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kBlue(0x1F, 0x5F, 0xBF);
const QColor kInk(0x45, 0x4F, 0x5A);

// Draws a glyph on a 32×32 design grid.
void PaintGlyph(QPainter& p, Glyph g) {
  p.setRenderHint(QPainter::Antialiasing);
  // Clears the brush as well as setting the pen, so a filled shape has to set its brush after this
  // call.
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
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
      // arc starts at 60° and sweeps 280° to 340°, which leaves an 80° gap at the right; the arrow
      // head sits on the 60° end.
      p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(19, 3);
      head.lineTo(26, 9);
      head.lineTo(17, 12);
      head.closeSubpath();
      // Without this the 3.5 wide round pen would also outline the head and blunt its points.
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
      // A pixel size is in design units and scales with the painter; a point size would also
      // depend on the device's resolution.
      f.setPixelSize(9);
      f.setBold(true);
      p.setFont(f);
      const char* digits[3] = {"1", "2", "3"};
      for (int i = 0; i < 3; ++i) {
        // Rows start at 5, 14 and 23. The digit's box runs from y - 1 to y + 9, so its middle is y
        // + 4, the height at which the bar beside it is drawn.
        const qreal y = 5 + i * 9;
        p.setPen(kBlue);
        p.drawText(QRectF(13, y - 1, 7, 10), Qt::AlignCenter, QString::fromLatin1(digits[i]));
        pen(kInk, 2.5);
        p.drawLine(QPointF(22, y + 4), QPointF(28, y + 4));
      }
      pen(kGreen, 3);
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
      p.drawPolygon(QPolygonF({QPointF(10, 12.5), QPointF(16, 18.5), QPointF(10, 24.5)}));
      break;
    }
  }
}

// Paints the glyph anew at each size instead of shrinking one bitmap, so edges stay sharp. The
// scale maps the 32 unit grid to the pixmap: at 48 pixels it is 1.5, and a 4.5 wide stroke becomes
// 6.75 pixels.
QIcon GlyphIcon(Glyph g) {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.scale(size / 32.0, size / 32.0);
    PaintGlyph(p, g);
    // Painting has to end before the pixmap is handed to the icon, because a pixmap should not be
    // copied while a painter is active on it.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QToolButton* MakeButton(QWidget* parent, const char* name, Glyph g, const QString& hint, int size) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(GlyphIcon(g));
  // Leaves 5 pixels around the icon on each side: a 30 pixel button shows a 20 pixel icon, a 44
  // pixel one a 34 pixel icon.
  b->setIconSize(QSize(size - 10, size - 10));
  b->setFixedSize(size, size);
  b->setToolTip(hint);
  b->setAutoRaise(false);
  return b;
}

}  // namespace

// Does nothing unless a cell is open. indexWidget also returns the delegate's temporary editor for
// the current cell; its text must be committed before the editor is closed, or it would be lost.
// NoHint keeps the view from opening a neighbouring cell afterwards.
void CandidateGrid::commitEdit() {
  if (state() != EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

Tfrm_edit::Tfrm_edit(Tfrm_main& main) : QDialog(&main), main_(main) {
  setWindowTitle(QStringLiteral("编辑代表信息"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setModal(true);

  // The model keeps a reference to this database, so the database has to outlive the dialog, which
  // owns the model as its child.
  ds_ry = new CandidateTableModel(main_.election().db(), this);
  ds_ry->setObjectName(QStringLiteral("ds_ry"));
  ds_ry->reportError = [this](const QString& m) { main_.prompter().error(m); };

  DBGrid1 = new CandidateGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(ds_ry);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // Fixed sections keep the user from dragging columns, which the fixed grid width further down
  // relies on.
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid1->horizontalHeader()->setHighlightSections(false);
  DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid1->verticalHeader()->setDefaultSectionSize(22);
  DBGrid1->verticalHeader()->setFixedWidth(18);
  DBGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  DBGrid1->setColumnWidth(CandidateTableModel::IdColumn, 68);
  DBGrid1->setColumnWidth(CandidateTableModel::NameColumn, 151);
  DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is present even for a short list keeps the width constant; the columns and the row
  // header take 18 + 68 + 151 = 237 pixels, and the bar and the frame come on top.
  DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Exactly the indicator column, the two data columns and the scroll bar.
  DBGrid1->setFixedWidth(18 + 68 + 151 + DBGrid1->verticalScrollBar()->sizeHint().width() +
                         2 * DBGrid1->frameWidth());
  DBGrid1->setMinimumHeight(340);

  DBNavigator1 = new QWidget(this);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  auto* nav = new QHBoxLayout(DBNavigator1);
  nav->setContentsMargins(0, 0, 0, 0);
  nav->setSpacing(2);
  nbInsert = MakeButton(DBNavigator1, "nbInsert", Glyph::Insert, QStringLiteral("添加"), 30);
  nbDelete = MakeButton(DBNavigator1, "nbDelete", Glyph::Delete, QStringLiteral("删除"), 30);
  nbEdit = MakeButton(DBNavigator1, "nbEdit", Glyph::Edit, QStringLiteral("编辑"), 30);
  nbPost = MakeButton(DBNavigator1, "nbPost", Glyph::Post, QStringLiteral("保存"), 30);
  nbCancel = MakeButton(DBNavigator1, "nbCancel", Glyph::Cancel, QStringLiteral("取消"), 30);
  nbRefresh = MakeButton(DBNavigator1, "nbRefresh", Glyph::Refresh, QStringLiteral("刷新"), 30);
  for (QToolButton* b : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh})
    nav->addWidget(b);
  nav->addStretch();

  btn_clear = MakeButton(this, "btn_clear", Glyph::Clear, QStringLiteral("清空"), 44);
  btn_sort = MakeButton(this, "btn_sort", Glyph::Sort, QStringLiteral("整理编号"), 44);
  btn_imp = MakeButton(this, "btn_imp", Glyph::Import,
                       QStringLiteral("从文本文件导入(一个候选人一行)"), 44);

  lbl1 = new QLabel(this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  lbl1->setText(
      QStringLiteral("说明：\n\n"
                     "1、姓名不能以数字开头，不能包含(),;/?\\等特殊符号；\u3000\n\n"
                     "2、姓名不能重复；\n\n"
                     "3、录入或导入完毕，请整理编号。"));
  lbl1->setWordWrap(true);
  lbl1->setFixedWidth(200);
  lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(DBGrid1, 1);
  left->addWidget(DBNavigator1);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(8);
  tools->addWidget(btn_clear);
  tools->addWidget(btn_sort);
  tools->addWidget(btn_imp);
  tools->addStretch();
  auto* right = new QVBoxLayout;
  right->setSpacing(16);
  right->addLayout(tools);
  right->addWidget(lbl1);
  right->addStretch();
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(12, 12, 12, 12);
  lay->setSpacing(16);
  lay->addLayout(left);
  lay->addLayout(right);

  // Turns a handler into a slot that runs inside main_.Guard. A new button should be connected
  // through it too, so that its database errors are reported the same way.
  auto guarded = [this](void (Tfrm_edit::*handler)()) {
    return [this, handler] { main_.Guard([this, handler] { (this->*handler)(); }); };
  };
  connect(nbInsert, &QToolButton::clicked, this, guarded(&Tfrm_edit::NavInsert));
  connect(nbDelete, &QToolButton::clicked, this, guarded(&Tfrm_edit::NavDelete));
  connect(nbEdit, &QToolButton::clicked, this, guarded(&Tfrm_edit::NavEdit));
  connect(nbPost, &QToolButton::clicked, this, guarded(&Tfrm_edit::NavPost));
  connect(nbCancel, &QToolButton::clicked, this, guarded(&Tfrm_edit::NavCancel));
  connect(nbRefresh, &QToolButton::clicked, this, guarded(&Tfrm_edit::NavRefresh));
  connect(btn_clear, &QToolButton::clicked, this, guarded(&Tfrm_edit::btn_clearClick));
  connect(btn_sort, &QToolButton::clicked, this, guarded(&Tfrm_edit::btn_sortClick));
  connect(btn_imp, &QToolButton::clicked, this, guarded(&Tfrm_edit::btn_impClick));

  // Leaving the edited row posts it, as in any data grid; a row the database
  // refuses keeps the cursor.
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            // NavInsert depends on the second test: appendRecord has already made the new row the
            // edited one when the cursor moves there, so the still empty row is not posted.
            if (!ds_ry->isEditing() || current.row() == ds_ry->editingRow()) return;
            // Putting the cursor back raises this signal again; as the cursor then returns to the
            // row still in edit, the test above ends the nested call. With no valid previous index
            // there is nowhere to return to.
            if (!ds_ry->post() && previous.isValid()) {
              DBGrid1->selectionModel()->setCurrentIndex(previous,
                                                         QItemSelectionModel::ClearAndSelect);
            }
          });
  connect(ds_ry, &CandidateTableModel::stateChanged, this, &Tfrm_edit::UpdateNavigator);
  // Like a data set, the grid always has a current row when there is one.
  connect(ds_ry, &QAbstractItemModel::modelReset, this, [this] {
    if (ds_ry->rowCount() > 0) DBGrid1->setCurrentIndex(ds_ry->index(0, 0));
    // A reset clears the selection model without emitting its signals, so an emptied list would
    // otherwise leave the buttons enabled for a row that is gone.
    UpdateNavigator();
  });
  // Rows loaded while the model was being constructed were not announced to the connection just
  // made, so the first row is selected here by hand.
  if (ds_ry->rowCount() > 0) DBGrid1->setCurrentIndex(ds_ry->index(0, 0));
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &Tfrm_edit::UpdateNavigator);
  UpdateNavigator();
  // Comes last because the size hint depends on the finished layout and the fixed widths set
  // above.
  setFixedSize(sizeHint());
}

Tfrm_edit::~Tfrm_edit() = default;

// Centres the window on the part of the screen not taken by the taskbar. The base class runs first
// because it may position the dialog itself. For an available area of 1920×1040 at the origin and
// a 500×400 window, the centres are (959, 519) and (249, 199), so the window moves to (710, 320).
void Tfrm_edit::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    move(s->availableGeometry().center() - rect().center());
  }
}

// Derives the buttons from the current index and the model's edit state, so it has to run after
// either changes. Delete stays enabled during an edit, since a new row can be dropped that way;
// insert and refresh are left alone because their handlers deal with a pending row themselves.
void Tfrm_edit::UpdateNavigator() {
  const bool editing = ds_ry->isEditing();
  const bool hasRow = DBGrid1->currentIndex().isValid();
  nbDelete->setEnabled(hasRow);
  nbEdit->setEnabled(hasRow && !editing);
  nbPost->setEnabled(editing);
  nbCancel->setEnabled(editing);
}

// The order matters: post writes what the model holds, and text still in an open cell editor is
// not there yet. Callers stop on false, so post has to return true when no row is in edit, or the
// dialog could not be closed.
bool Tfrm_edit::PostPending() {
  DBGrid1->commitEdit();
  return ds_ry->post();
}

// accept(), reject(), Escape and the close box all end up here. Returning without calling the base
// class leaves the dialog visible, and QDialog then ignores the close event.
void Tfrm_edit::done(int r) {
  // What was typed is kept: closing posts the edited row. A row the database
  // refuses keeps the editor open, so that it can be fixed or cancelled.
  if (!PostPending()) return;
  QDialog::done(r);
}

void Tfrm_edit::NavInsert() {
  DBGrid1->commitEdit();
  const int row = ds_ry->appendRecord();
  if (row < 0) return;
  const QModelIndex idx = ds_ry->index(row, CandidateTableModel::IdColumn);
  DBGrid1->setCurrentIndex(idx);
  DBGrid1->scrollTo(idx);
  // Opens the number cell at once, so that typing can start without another click.
  DBGrid1->edit(idx);
}

void Tfrm_edit::NavDelete() {
  // Ends the cell editor first, so that none is left open over a row about to disappear.
  DBGrid1->commitEdit();
  const QModelIndex idx = DBGrid1->currentIndex();
  if (!idx.isValid()) return;
  if (main_.prompter().ask(QStringLiteral("删除记录？"), QStringLiteral("确认"),
                           Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                           Prompter::Answer::Yes) != Prompter::Answer::Yes) {
    return;
  }
  ds_ry->deleteRecord(idx.row());
}

void Tfrm_edit::NavEdit() {
  const QModelIndex idx = DBGrid1->currentIndex();
  // The model has to accept the row before a cell opens; if another pending row cannot be posted,
  // no editor appears.
  if (!idx.isValid() || !ds_ry->editRecord(idx.row())) return;
  DBGrid1->edit(idx);
}

void Tfrm_edit::NavPost() {
  PostPending();
}

// Unlike NavPost this does not call commitEdit, because the typed text is to be discarded. The
// editor goes before the model restores the row, so it cannot write its text back afterwards. The
// pointer remains valid for close(), since the view deletes editors later, from the event loop.
void Tfrm_edit::NavCancel() {
  if (QWidget* editor = DBGrid1->indexWidget(DBGrid1->currentIndex())) {
    DBGrid1->closePersistentEditor(DBGrid1->currentIndex());
    editor->close();
  }
  ds_ry->cancel();
  DBGrid1->viewport()->update();
}

void Tfrm_edit::NavRefresh() {
  // refresh() drops edits that were not posted, so a refused row stops the reload and stays in
  // edit.
  if (!PostPending()) return;
  ds_ry->refresh();
}

void Tfrm_edit::btn_clearClick() {
  if (main_.prompter().ask(kClearCandidatesQuestion, QStringLiteral("提示"),
                           Prompter::Icon::Warning, Prompter::Buttons::YesNo,
                           Prompter::Answer::No) != Prompter::Answer::Yes) {
    return;
  }
  // Committing closes the cell editor, and cancel then drops the row it belonged to. In the other
  // order the commit could leave a row in edit that would be posted into the emptied table.
  DBGrid1->commitEdit();
  ds_ry->cancel();
  // A destructor does the reloading so that it also happens when ClearCandidates throws; the main
  // window and the grid then show what the table really holds.
  struct Reload {
    Tfrm_edit* d;
    ~Reload() {
      d->main_.ReloadCandidates();
      d->ds_ry->refresh();
    }
  } reload{this};
  ClearCandidates(main_.election());
  main_.ShowTotals();
}

void Tfrm_edit::btn_sortClick() {
  if (!PostPending()) return;
  // Numbers typed into the grid give the order: read the list afresh.
  main_.ReloadCandidates();
  main_.RenumberCandidates();
  // The renumbering went through the main window, so the grid still shows the old numbers until it
  // reloads.
  ds_ry->refresh();
}

void Tfrm_edit::btn_impClick() {
  if (!PostPending()) return;
  Database& db = main_.election().db();
  // Counts the table itself, after the pending row was posted, so a single row typed just now
  // already blocks the import.
  if (db.scalarInt(QStringLiteral("select count(*) from abc")) > 0) {
    main_.prompter().message(kImportListNotEmpty);
    return;
  }
  const QString path =
      main_.prompter().openFile({QStringLiteral("打开"), QStringLiteral("txt"),
                                 QStringLiteral("文本文件|*.txt"), QString(), QString()});
  if (path.isEmpty()) return;

  QByteArray bytes;
  try {
    // Plain 8-bit text passes here, including UTF-8 without a byte-order mark; a file that starts
    // with one of the known marks is turned away before anything is written.
    if (DetectTextEncoding(path) != TextEncodingName(TextEncoding::Ansi)) {
      main_.prompter().message(kImportNotAnsi);
      return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      throw TextFileError(QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString()));
    }
    bytes = f.readAll();
    // readAll returns whatever it got before an error, so the error state is what tells a
    // truncated read from a complete one.
    if (f.error() != QFileDevice::NoError) {
      throw TextFileError(QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString()));
    }
  } catch (const TextFileError& e) {
    main_.prompter().error(e.message);
    return;
  }

  struct Reload {
    Tfrm_edit* d;
    ~Reload() {
      d->main_.ReloadCandidates();
      d->ds_ry->refresh();
    }
  };
  ImportResult result;
  {
    // Declared first in the block, so it is destroyed last: the progress window closes, then the
    // lists reload, and only then can the failure message below appear. It also runs when the
    // import throws.
    Reload reload{this};
    // A long file shows its progress; the window keeps painting meanwhile.
    std::unique_ptr<QProgressDialog> progress;
    ImportProgress report;
    // Above 1 MiB (1048576 bytes) only; for smaller files report stays an empty function.
    if (bytes.size() > (1 << 20)) {
      progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导入候选人……"), QString(), 0,
                                                   1000, this);
      progress->setWindowTitle(QStringLiteral("导入"));
      // With a modal progress dialog setValue also processes events, which keeps the windows
      // painting, while the modality blocks input to this editor during the import.
      progress->setWindowModality(Qt::WindowModal);
      progress->setCancelButton(nullptr);
      progress->setMinimumDuration(300);
      report = [&progress](qsizetype done, qsizetype total) {
        // Progress is shown in thousandths, so byte counts beyond the range of int still fit:
        // 524288 of 2097152 gives 250. A total of 0 counts as finished and avoids a division by
        // zero.
        progress->setValue(total > 0 ? int(done * 1000 / total) : 1000);
      };
    }
    result = ImportCandidateLines(db, bytes, report);
  }
  if (result.failedLine > 0) main_.prompter().message(kImportFailed);
}

}  // namespace qm
