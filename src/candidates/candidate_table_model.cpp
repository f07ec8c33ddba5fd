/*
 * Shows table abc as an editable grid of number and name, with at most one row being edited.
 * refresh loads the rows into rows_; editRecord or appendRecord opens an edit and keeps the
 * earlier row in saved_, post checks and stores it, and cancel puts saved_ back. Opening an edit
 * on another row posts the current one first, and fails if that is refused. A rowid of 0 marks a
 * row not yet in the database. Stored data changes in post and deleteRecord, both through write,
 * and a DbError there goes to reportError.
 */
#include "candidates/candidate_table_model.h"

#include <QSqlQuery>

#include "candidates/candidate_list.h"
#include "candidates/candidate_name.h"
#include "db/database.h"

namespace qm {

CandidateTableModel::CandidateTableModel(Database& db, QObject* parent)
    : QAbstractTableModel(parent), db_(db) {
  refresh();
}

int CandidateTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int CandidateTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant CandidateTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const Row& r = rows_[size_t(index.row())];
  const QVariant& v = index.column() == IdColumn ? r.id : r.name;
  switch (role) {
    case Qt::DisplayRole:
      return v.isNull() ? QVariant() : v;
    case Qt::EditRole:
      // A number is edited in a spin box, a name in a line edit.
      if (index.column() == IdColumn) return v.isNull() ? 0 : v.toInt();
      return v.isNull() ? QString() : v.toString();
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    default:
      return {};
  }
}

bool CandidateTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.row() >= int(rows_.size())) return false;
  QVariant v;
  if (index.column() == IdColumn) {
    // Empty text clears the number to null, while text such as "12a" is refused before any edit is
    // opened.
    const QString text = value.toString().trimmed();
    if (!text.isEmpty()) {
      bool ok = false;
      const int n = text.toInt(&ok);
      if (!ok) return false;
      v = n;
    }
  } else {
    v = value.toString();
  }
  // Must come before the value is assigned, so that saved_ holds the old row for cancel.
  if (!editRecord(index.row())) return false;
  Row& r = rows_[size_t(index.row())];
  (index.column() == IdColumn ? r.id : r.name) = v;
  Q_EMIT dataChanged(index, index);
  return true;
}

Qt::ItemFlags CandidateTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant CandidateTableModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Vertical) {
    // The indicator column: a row being edited, a new row not yet stored.
    if (role != Qt::DisplayRole || section != editing_) return {};
    return rows_[size_t(section)].rowid == 0 ? QStringLiteral("*") : QStringLiteral("✎");
  }
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  return section == IdColumn ? QStringLiteral("显示顺序") : QStringLiteral("姓名");
}

void CandidateTableModel::setEditing(int row) {
  if (editing_ == row) return;
  const int before = editing_;
  editing_ = row;
  // Both the row left and the row entered need their indicator redrawn; -1, for no row, falls out
  // by the range check.
  for (int r : {before, row}) {
    if (r >= 0 && r < int(rows_.size())) Q_EMIT headerDataChanged(Qt::Vertical, r, r);
  }
  Q_EMIT stateChanged();
}

// A writeRows hook has to run w before it returns and let DbError through: post's handler refers
// to a row of rows_, and both callers decide by the exception whether the write succeeded.
void CandidateTableModel::write(const std::function<void(Database& db)>& w) {
  if (writeRows) {
    writeRows(w);
  } else {
    w(db_);
  }
}

void CandidateTableModel::refresh() {
  beginResetModel();
  rows_.clear();
  // An open edit is dropped without being posted.
  editing_ = -1;
  // Caught inside the reset, so endResetModel still runs and the views don't stay in a
  // half-finished reset. Sorting happens here alone: a row given a new number keeps its place
  // until the next refresh.
  try {
    QSqlQuery q = db_.query(QStringLiteral("select rowid,id,xm from abc order by id"));
    while (q.next()) rows_.push_back({q.value(0).toLongLong(), q.value(1), q.value(2)});
  } catch (const DbError& e) {
    if (reportError) reportError(e.message());
  }
  endResetModel();
  Q_EMIT stateChanged();
}

int CandidateTableModel::appendRecord() {
  if (isEditing() && !post()) return -1;
  // Taken after post, which may have dropped an empty new row and so shortened the list.
  const int row = int(rows_.size());
  beginInsertRows({}, row, row);
  rows_.push_back({});
  endInsertRows();
  // The blank copy has rowid 0, by which cancel knows that the row was never stored.
  saved_ = rows_.back();
  setEditing(row);
  return row;
}

bool CandidateTableModel::editRecord(int row) {
  if (row < 0 || row >= int(rows_.size())) return false;
  if (editing_ == row) return true;
  // Posting may drop an empty new row, but that row stands last, so the index passed in still
  // means the same record.
  if (isEditing() && !post()) return false;
  saved_ = rows_[size_t(row)];
  setEditing(row);
  return true;
}

bool CandidateTableModel::deleteRecord(int row) {
  if (row < 0 || row >= int(rows_.size())) return false;
  const qint64 rowid = rows_[size_t(row)].rowid;
  // The database goes first: if the delete fails, the grid still shows the row. A row never stored
  // has nothing to delete there.
  if (rowid != 0) {
    try {
      write([rowid](Database& db) {
        db.exec(QStringLiteral("delete from abc where rowid=?"), {rowid});
      });
    } catch (const DbError& e) {
      if (reportError) reportError(e.message());
      return false;
    }
  }
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  // Deleting the edited row ends its edit unposted. Deleting one above it shifts it: with row 5 in
  // edit, removing row 3 makes it row 4.
  if (editing_ == row) {
    editing_ = -1;
  } else if (editing_ > row) {
    --editing_;
  }
  Q_EMIT stateChanged();
  return true;
}

bool CandidateTableModel::post() {
  if (!isEditing()) return true;
  Row& r = rows_[size_t(editing_)];
  const QString name = TrimName(r.name.toString());
  // A new row left empty is dropped, as a data grid drops an appended row
  // nothing was typed into.
  if (r.rowid == 0 && r.id.isNull() && name.isEmpty()) {
    // cancel erases the row that r refers to, so r must not be used after this.
    cancel();
    return true;
  }
  // A name that enters the list keeps the rules every other way in keeps;
  // a number changed on an old row does not bring its name in again.
  if (r.rowid == 0 || r.name != saved_.name) {
    if (const QString problem = CandidateNameProblem(name); !problem.isEmpty()) {
      if (reportError) reportError(QStringLiteral("姓名“%1”不能使用：%2。").arg(name, problem));
      return false;
    }
    // Compares with the rows in memory, skipping the edited one, so that changing only the case of
    // a name is no clash with itself.
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (int(i) == editing_ || !SameColumnName(rows_[i].name.toString(), name)) continue;
      if (reportError) {
        reportError(QStringLiteral("姓名“%1”与显示顺序为 %2 的“%3”重名。")
                        .arg(name, rows_[i].id.toString(), rows_[i].name.toString()));
      }
      return false;
    }
    // Trimmed once the checks have passed; a refused name stays in the grid as it was typed.
    r.name = name;
  }
  if (r.rowid == 0) {
    const int max = MaxCandidates(db_);
    qint64 stored = 0;
    // The new row itself is not counted: with a limit of 1998, it is stored when 1997 others are
    // and refused when 1998 are.
    for (const Row& row : rows_) stored += row.rowid != 0 ? 1 : 0;
    if (stored >= max) {
      if (reportError) reportError(MaxCandidatesText(max) + QStringLiteral("，不能再添加。"));
      return false;
    }
  }
  try {
    write([&r](Database& db) {
      if (r.rowid == 0) {
        db.exec(QStringLiteral("insert into abc(id,xm) values(?,?)"), {r.id, r.name});
        // Has to follow the insert on the same connection. The rowid turns a later post of this
        // row into an update instead of a second insert.
        r.rowid = db.scalarInt(QStringLiteral("select last_insert_rowid()"));
      } else {
        // Found by rowid, because the number and the name may both have changed in this edit.
        db.exec(QStringLiteral("update abc set id=?,xm=? where rowid=?"), {r.id, r.name, r.rowid});
      }
    });
  } catch (const DbError& e) {
    if (reportError) reportError(e.message());
    // The row stays in edit with its values, to be corrected and posted again or cancelled.
    return false;
  }
  setEditing(-1);
  return true;
}

void CandidateTableModel::cancel() {
  if (!isEditing()) return;
  const int row = editing_;
  // Cleared before the signals below, so that views asking for the header while handling them find
  // no row in edit.
  editing_ = -1;
  // A row that was never stored is removed; a stored one gets its earlier values back.
  if (saved_.rowid == 0 && rows_[size_t(row)].rowid == 0) {
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
  } else {
    rows_[size_t(row)] = saved_;
    Q_EMIT dataChanged(index(row, 0), index(row, 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
  }
  Q_EMIT stateChanged();
}

}  // namespace qm
