// Reads a settings file of arbitrary bytes through every typed key, writes
// one key and checks that the write changed that key and nothing else: the
// other keys read as before and every other line of the file survives.
#include <QStringList>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "settings/settings.h"

namespace {

using Key = std::variant<qm::TextKey, qm::IntKey, qm::BoolKey>;

// The order is part of the harness. ReadAll stores its values in this order, so index i means the
// same key in valuesBefore, valuesAfter and here. The first input byte picks a key modulo the
// size: with these 51 entries, byte 60 gives index 9, View3DWalls. Inserting a key shifts what a
// saved input selects.
const std::vector<Key>& AllKeys() {
  using namespace qm::keys;
  static const std::vector<Key> keys{Title,
                                     TitleDialog,
                                     SubTitle,
                                     SelectAllByDefault,
                                     ShowBallotNumber,
                                     AutoSize,
                                     DoubleScreen,
                                     ShowInfoLbls,
                                     View3D,
                                     View3DWalls,
                                     BarPen,
                                     BarColorMode,
                                     BarColorModeDialog,
                                     StartColor,
                                     EndColor,
                                     Direction,
                                     MarginBottom,
                                     Seats,
                                     TopBtns,
                                     HeightBtns,
                                     HeightBtnsDialog,
                                     Icon,
                                     TransparentMode,
                                     BtnsColor,
                                     BtnsFocusColor,
                                     TitleFontName,
                                     TitleFontSize,
                                     TitleFontColor,
                                     SubtitleFontName,
                                     SubtitleFontSize,
                                     SubtitleFontColor,
                                     FontNameBottomAxis,
                                     FontSizeBottomAxis,
                                     FontColorBottomAxis,
                                     Alternate,
                                     BackImage,
                                     YxpFontColor,
                                     WxpFontColor,
                                     QxpFontColor,
                                     BDYFontColor,
                                     AllFontColor,
                                     NOFontColor,
                                     FontNameBtns,
                                     FontSizeBtns,
                                     FontColorBtns,
                                     FontNameLbls,
                                     FontNameLblsDialog,
                                     FontSizeLbls,
                                     FontSizeLblsDialog,
                                     RunEnded,
                                     SortByNameFailed};
  return keys;
}

const char* NameOf(const Key& k) {
  return std::visit([](const auto& key) { return key.name; }, k);
}

// The prefix keeps a text apart from a number that prints the same: the text 1 gives "s:1", the
// number 1 gives "n:1".
QString ReadKey(const qm::Settings& s, const Key& k) {
  return std::visit(
      [&](const auto& key) -> QString {
        const auto v = s.read(key);
        // v is declared const, so decltype yields const QString; a comparison with plain QString
        // would not match and texts would fall into the number branch.
        if constexpr (std::is_same_v<decltype(v), const QString>) {
          return QStringLiteral("s:") + v;
        } else {
          // A bool converts to int here and reads as "n:0" or "n:1", which is the form the
          // expected value takes for a BoolKey.
          return QStringLiteral("n:") + QString::number(v);
        }
      },
      k);
}

// Everything the typed keys and the bar colours read from the file.
QStringList ReadAll(const qm::Settings& s) {
  QStringList out;
  for (const Key& k : AllKeys()) out << ReadKey(s, k);
  for (int i = 0; i < 4; ++i) {
    // The dash marks an absent colour, so it cannot be mistaken for a stored -1, which prints as
    // "-1". These four entries follow the typed keys in the list.
    out << (s.hasBarColor(i) ? QString::number(s.barColor(i, -1)) : QStringLiteral("-"));
  }
  return out;
}

// Lines as the store sees them: CR LF, CR or LF ends a line; a last line
// without a break counts when it is not empty.
QStringList Lines(const QByteArray& bytes) {
  // Decoding comes first, so breaks are looked for among characters and not raw bytes. The kind of
  // break is not kept: "a=1" and "a=1" followed by CR LF both give one line, so a break added
  // after the last line does not count as a difference.
  const QString text = qm::IniStore::decodeBytes(bytes);
  QStringList lines;
  QString cur;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines << cur;
      cur.clear();
      // Steps over the LF of a CR LF pair, which would otherwise add an empty line. LF followed by
      // CR still counts as two breaks.
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.isEmpty()) lines << cur;
  return lines;
}

bool IsLineOfKey(const QString& line, const QString& key) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  // Position 0 means an empty name and -1 means no equals sign; neither is a key's line. The split
  // is at the first equals sign, so the value may contain more of them.
  return eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qm::fuzz::InitApplication(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  // The first five bytes choose the key and the value written; the rest is
  // the file.
  const Key& key = AllKeys()[data[0] % AllKeys().size()];
  // Little-endian: bytes 01 00 00 80 give 0x80000001, which is -2147483647 as an int. The casts to
  // quint32 come before the shifts because a shifted byte would otherwise be a signed int and
  // could overflow at 24 bits.
  const int number = int(quint32(data[1]) | quint32(data[2]) << 8 | quint32(data[3]) << 16 |
                         quint32(data[4]) << 24);
  // An input of exactly five bytes tests writing into an empty file.
  const QByteArray before(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));
  const QString path = qm::fuzz::ScratchFile(QStringLiteral("qm.ini"));
  qm::fuzz::WriteFile(path, before);

  QStringList valuesBefore;
  {
    // The braces end this reader's life before another Settings object opens the same path for the
    // write.
    const qm::Settings s(path);
    valuesBefore = ReadAll(s);
  }

  const QString name = QString::fromLatin1(NameOf(key));
  QString expected;
  {
    qm::Settings s(path);
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, qm::TextKey>) {
            // The text holds a character outside ASCII, so the write must also cope with the
            // encoding of the file. For number 7 the expected reading is "s:值 7".
            const QString v = QStringLiteral("值 %1").arg(number);
            s.write(k, v);
            expected = QStringLiteral("s:") + v;
          } else if constexpr (std::is_same_v<K, qm::IntKey>) {
            s.write(k, number);
            expected = QStringLiteral("n:") + QString::number(number);
          } else {
            // The lowest bit decides, so 6 writes false and is expected back as "n:0".
            s.write(k, (number & 1) != 0);
            expected = QStringLiteral("n:") + QString::number(number & 1);
          }
        },
        key);
  }

  const QByteArray after = qm::fuzz::ReadFile(path);
  // A new object reads the file again, so the checks rest on what reached the disk and not on
  // values held by the writer, which is gone by now.
  const qm::Settings s(path);
  QM_FUZZ_CHECK(ReadKey(s, key) == expected);
  const QStringList valuesAfter = ReadAll(s);
  for (qsizetype i = 0; i < qsizetype(AllKeys().size()); ++i) {
    // Skips by name and not by index: another entry whose name differs at most in case may read
    // the line just written, so its value may rightly change.
    if (name.compare(QString::fromLatin1(NameOf(AllKeys()[i])), Qt::CaseInsensitive) == 0) continue;
    QM_FUZZ_CHECK(valuesAfter.at(i) == valuesBefore.at(i));
  }
  // The entries past the typed keys are the bar colours, which no key in the list stands for, so
  // they must be unchanged whichever key was written.
  for (qsizetype i = qsizetype(AllKeys().size()); i < valuesAfter.size(); ++i) {
    QM_FUZZ_CHECK(valuesAfter.at(i) == valuesBefore.at(i));
  }

  // The lines differ at most in one place: one line of the key replaced,
  // or the key's line added (with its section and a blank line before it).
  const QStringList a = Lines(before);
  const QStringList b = Lines(after);
  // Lines equal from the front are counted first, then lines equal from the back; what lies
  // between is the change. With T=1 between two other lines and T=5 written, head and tail are
  // both 1, leaving one line removed and one added.
  qsizetype head = 0;
  while (head < a.size() && head < b.size() && a.at(head) == b.at(head)) ++head;
  qsizetype tail = 0;
  // Subtracting head stops a line from being counted at both ends. If a is one line and b is that
  // line twice, head is 1 and tail stays 0, giving one added line.
  while (tail < a.size() - head && tail < b.size() - head &&
         a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail)) {
    ++tail;
  }
  const qsizetype removed = a.size() - head - tail;
  const qsizetype added = b.size() - head - tail;
  if (removed == 0 && added == 0) return 0;  // the same value written again
  QM_FUZZ_CHECK(removed <= 1 && added >= 1 && added <= 3);
  // A replaced line must have belonged to the written key; losing a line of another key or a
  // comment fails here.
  if (removed == 1) QM_FUZZ_CHECK(IsLineOfKey(a.at(head), name));
  // Up to three lines may be new, so the key's own line is searched for among all of them instead
  // of being expected at a fixed place.
  bool keyLine = false;
  for (qsizetype i = head; i < head + added; ++i) keyLine = keyLine || IsLineOfKey(b.at(i), name);
  QM_FUZZ_CHECK(keyLine);
  return 0;
}
