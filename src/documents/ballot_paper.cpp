#include "documents/ballot_paper.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace qm {

namespace {

// The quotation marks are as printed on the paper for years, the reversed
// pair around X included; voters know the text.
const QString kInstruction1 = QStringLiteral(
    "1、赞成候选人时，在其姓名下边\u201C符号\u201D栏内划个\u201C〇\u201D;反对时划个\u201DX\u201C:"
    "弃权时不划任何符号，也不能另选他人。符号不清视为作废。");
const QString kInstruction2 = QStringLiteral(
    "2、另选他人时，应在反对的候选人下边符号栏内\u201CX\u201D，并在对应空格内填写自己愿意选举的人的"
    "姓名，"
    "并在其姓名下边符号栏内划个\u201C〇\u201D，只写姓名不划\u201C〇\u201D者，视为放弃。");
const QString kMarkRow = QStringLiteral("符   号");
const QString kNameRow = QStringLiteral("候选人姓名");

}  // namespace

int BallotColumnsPerBlock(const QStringList& names) {
  // Twips: the text width of a portrait A4 page with the writer's usual
  // margins, one 10 pt character, and the writer's cell margins.
  constexpr int kTextWidth = 11906 - 2 * 1800;
  constexpr int kChar = 200;
  constexpr int kCellMargins = 2 * 108;
  constexpr int kMarkCell = 567;  // 10 mm: room for a hand-drawn 〇 or X
  qsizetype longest = kNameRow.size();
  for (const QString& n : names) longest = std::max(longest, n.size());
  // A name may take three lines of its cell.
  const int nameCell = int((longest + 2) / 3) * kChar + kCellMargins;
  const int cell = std::max(kMarkCell, nameCell);
  return std::max(2, kTextWidth / cell);
}

std::vector<QStringList> SplitBallotColumns(const QStringList& names) {
  const int perBlock = BallotColumnsPerBlock(names) - 1;  // the first column holds the row titles
  if (names.size() <= perBlock) return {names};
  // Blocks of nearly equal width read better than full blocks and a stub.
  const qsizetype blocks = (names.size() + perBlock - 1) / perBlock;
  const qsizetype base = names.size() / blocks;
  const qsizetype extra = names.size() % blocks;
  std::vector<QStringList> out;
  qsizetype at = 0;
  for (qsizetype b = 0; b < blocks; ++b) {
    const qsizetype n = base + (b < extra ? 1 : 0);
    out.push_back(names.mid(at, n));
    at += n;
  }
  return out;
}

void BuildBallotPaper(DocxWriter& doc, Database& db, const QString& titleText, int seatCount) {
  using A = DocxWriter::Alignment;
  doc.newDocument();
  doc.setTitle(titleText + kBallotPaperName);

  doc.setFontSize(20);
  doc.setFontName(QStringLiteral("黑体"));
  doc.setAlignment(A::Center);
  doc.typeText(titleText);
  doc.typeText(kBallotPaperName);
  doc.typeParagraph();
  doc.typeParagraph();

  doc.setFontSize(10);
  doc.setFontName(QStringLiteral("宋体"));
  doc.setAlignment(A::Center);

  // Candidates stand in number order, as on the chart and the mark buttons.
  QStringList names;
  QSqlQuery q = db.query(QStringLiteral("select id,xm from abc order by id"));
  while (q.next()) names << (q.value(1).isNull() ? QString() : q.value(1).toString());

  // A long list stands in stacked blocks, each with its own row titles, so
  // that every mark cell stays wide enough to mark clearly.
  bool first = true;
  for (const QStringList& block : SplitBallotColumns(names)) {
    if (!first) {
      doc.endKey();
      doc.typeParagraph();
    }
    first = false;
    DocxWriter::Table candidates = doc.addTable(2, int(block.size()) + 1);
    candidates.setCellText(1, 1, kNameRow);
    for (int k = 0; k < block.size(); ++k) candidates.setCellText(1, k + 2, block.at(k));
    candidates.setCellText(2, 1, kMarkRow);
  }

  doc.endKey();
  doc.typeParagraph();
  DocxWriter::Table writeIns = doc.addTable(2, 5);
  writeIns.setCellText(1, 1, QStringLiteral("另选人姓名"));
  writeIns.setCellText(2, 1, kMarkRow);

  doc.endKey();
  doc.typeParagraph();
  doc.typeParagraph();
  doc.setAlignment(A::Left);
  doc.typeText(kInstruction1);
  doc.typeParagraph();
  doc.typeText(kInstruction2);
  doc.typeParagraph();
  doc.typeText(QStringLiteral("3、本张选票所选人数不得多于") + QString::number(seatCount) +
               QStringLiteral("人，多者该选票作废。"));

  using B = DocxWriter::Border;
  for (int i = 1; i <= doc.tableCount(); ++i) {
    DocxWriter::Table t = doc.table(i);
    for (B b : {B::Left, B::Right, B::Top, B::Bottom, B::InsideH, B::InsideV}) {
      t.setBorder(b, DocxWriter::LineStyle::Single);
    }
    t.select();
    doc.setAlignment(A::Center);
  }
  doc.homeKey();
}

}  // namespace qm
