#pragma once

// Reads .xlsx files back with openpyxl (Debian's python3-openpyxl), a reader
// independent of the library that writes them, through read_xlsx.py.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <map>

#include "support/xls_reader.h"

namespace qm::test {

struct XlsxBook {
  QStringList sheetNames;
  ReadRows rows;  // the first sheet's used range, row by row
  // Over the cells that hold a value.
  QStringList numberFormats;
  QStringList fonts;  // "宋体 12"
  bool printGridlines = false;
  QString orientation;  // "portrait" or "landscape"
  int paperSize = 0;
  QString titleRows;                 // "$1:$1"
  QString titleColumns;              // "$A:$A"
  std::map<QString, double> widths;  // set column widths by column letter
};

// Debian's interpreter first: python3-openpyxl is installed for it, while
// another python3 earlier on the PATH may lack it. Empty without python3.
inline QString Python3() {
  if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
    return QStringLiteral("/usr/bin/python3");
  return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Reads the files in one run of the interpreter; *error holds what went
// wrong (the reader's own message) when the result is empty.
inline std::vector<XlsxBook> ReadXlsx(const QStringList& paths, QString* error) {
  QProcess p;
  p.start(Python3(), QStringList{qEnvironmentVariable("QM_SOURCE_DIR") +
                                 QStringLiteral("/tests/support/read_xlsx.py")} +
                         paths);
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *error = QString::fromUtf8(p.readAllStandardError()) + p.errorString();
    return {};
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
  if (!doc.isArray()) {
    *error = parse.errorString();
    return {};
  }
  auto strings = [](const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& s : v.toArray()) out << s.toString();
    return out;
  };
  std::vector<XlsxBook> books;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    XlsxBook b;
    b.sheetNames = strings(o[QStringLiteral("sheets")]);
    for (const QJsonValue& row : o[QStringLiteral("rows")].toArray()) {
      std::vector<ReadCell> cells;
      for (const QJsonValue& c : row.toArray()) {
        if (c.isString()) {
          cells.emplace_back(c.toString());
        } else if (c.isDouble()) {
          cells.emplace_back(c.toDouble());
        } else if (c.isNull()) {
          cells.emplace_back();
        } else {
          cells.emplace_back(QStringLiteral("<other>"));
        }
      }
      b.rows.push_back(std::move(cells));
    }
    b.numberFormats = strings(o[QStringLiteral("numberFormats")]);
    b.fonts = strings(o[QStringLiteral("fonts")]);
    b.printGridlines = o[QStringLiteral("printGridlines")].toBool();
    b.orientation = o[QStringLiteral("orientation")].toString();
    b.paperSize = o[QStringLiteral("paperSize")].toInt();
    b.titleRows = o[QStringLiteral("titleRows")].toString();
    b.titleColumns = o[QStringLiteral("titleColumns")].toString();
    const QJsonObject widths = o[QStringLiteral("widths")].toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) b.widths[it.key()] = it->toDouble();
    books.push_back(std::move(b));
  }
  return books;
}

}  // namespace qm::test
