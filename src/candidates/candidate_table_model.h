#pragma once

#include <QAbstractTableModel>
#include <QVariant>
#include <functional>
#include <vector>

namespace qm {

class Database;

// The candidate table as the editor's grid shows it: number ("显示顺序") and
// name ("姓名"), in number order as loaded. Like a data set with one current
// record, at most one row is being edited at a time; its changes are held
// until posted (explicitly, or by moving to another row) and then go
// straight into the table. A new row stores the number and the name only,
// so the other columns take the table's defaults.
class CandidateTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { IdColumn = 0, NameColumn = 1 };

  explicit CandidateTableModel(Database& db, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

  // Reloads from the table ("order by id"); edits not posted are dropped.
  void refresh();
  // Appends an empty row and makes it the edited one; posts a pending edit
  // first. Returns the new row, or -1 when the pending edit could not be posted.
  int appendRecord();
  // Makes a row the edited one (posting another pending row first).
  bool editRecord(int row);
  // Deletes a row from the table at once; a new row not yet posted is
  // simply dropped.
  bool deleteRecord(int row);
  // Writes the edited row; false (with the error reported) when the
  // database refused it, and the row stays in edit.
  bool post();
  // Drops the edits of the edited row.
  void cancel();

  bool isEditing() const { return editing_ >= 0; }
  int editingRow() const { return editing_; }

  // Where database errors go (the editor shows them in the error box).
  std::function<void(const QString&)> reportError;
  // Runs each write of a row: on the database the model reads (when empty),
  // or through whoever owns the list, so that what shows it follows.
  std::function<void(const std::function<void(Database& db)>& write)> writeRows;

 Q_SIGNALS:
  void stateChanged();

 private:
  struct Row {
    qint64 rowid = 0;  // 0: not stored yet
    QVariant id;
    QVariant name;
  };
  void setEditing(int row);
  void write(const std::function<void(Database& db)>& w);

  Database& db_;
  std::vector<Row> rows_;
  int editing_ = -1;
  Row saved_;
};

}  // namespace qm
