#include "documents/compound_file.h"

#include <stdexcept>

#include "documents/little_endian.h"

namespace qm {

namespace {

constexpr int kSectorSize = 512;
constexpr int kIdsPerSector = kSectorSize / 4;
constexpr int kHeaderDifatEntries = 109;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;

qint64 SectorsFor(qint64 bytes) {
  return (bytes + kSectorSize - 1) / kSectorSize;
}

void PadToSector(QByteArray& b) {
  const qsizetype rest = b.size() % kSectorSize;
  if (rest) b.append(kSectorSize - rest, '\0');
}

// One 128-byte directory entry; an empty name makes an unused entry.
void PutDirEntry(QByteArray& b, const QString& name, quint8 type, quint32 child, quint32 start,
                 quint32 size) {
  const qsizetype at = b.size();
  b.append(128, '\0');
  for (int i = 0; i < name.size(); ++i) le::Set16(b, at + 2 * i, name.at(i).unicode());
  le::Set16(b, at + 64, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
  b[at + 66] = char(type);
  b[at + 67] = char(type == 0 ? 0 : 1);  // black
  le::Set32(b, at + 68, kNoStream);      // left sibling
  le::Set32(b, at + 72, kNoStream);      // right sibling
  le::Set32(b, at + 76, child);
  le::Set32(b, at + 116, start);
  le::Set32(b, at + 120, size);
}

}  // namespace

QByteArray CompoundFileWithStream(const QString& streamName, const QByteArray& stream) {
  if (stream.size() < kCompoundMinStreamSize) {
    throw std::invalid_argument("compound file stream shorter than the mini stream cutoff");
  }
  if (streamName.isEmpty() || streamName.size() > 31) {
    throw std::invalid_argument("compound file stream name must have 1 to 31 characters");
  }
  if (stream.size() > 0x7FFFFFFF) throw std::invalid_argument("compound file stream too large");

  // Sectors: the stream, then the extra DIFAT sectors, the FAT, one
  // directory sector. The FAT must also map itself and the DIFAT.
  const qint64 streamSectors = SectorsFor(stream.size());
  qint64 fatSectors = 0;
  qint64 difatSectors = 0;
  for (;;) {
    const qint64 total = streamSectors + difatSectors + fatSectors + 1;
    const qint64 needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
    const qint64 needDifat =
        needFat > kHeaderDifatEntries
            ? (needFat - kHeaderDifatEntries + kIdsPerSector - 2) / (kIdsPerSector - 1)
            : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const quint32 firstDifat = quint32(streamSectors);
  const quint32 firstFat = quint32(streamSectors + difatSectors);
  const quint32 dirSector = quint32(firstFat + fatSectors);

  QByteArray out;
  out.reserve((1 + dirSector + 1) * kSectorSize);

  // Header.
  out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.append(16, '\0');    // CLSID
  le::Put16(out, 0x003E);  // minor version
  le::Put16(out, 0x0003);  // major version 3: 512-byte sectors
  le::Put16(out, 0xFFFE);  // little-endian
  le::Put16(out, 9);       // sector shift
  le::Put16(out, 6);       // mini sector shift
  out.append(6, '\0');     // reserved
  le::Put32(out, 0);       // directory sectors (always 0 in version 3)
  le::Put32(out, quint32(fatSectors));
  le::Put32(out, dirSector);
  le::Put32(out, 0);  // transaction signature
  le::Put32(out, kCompoundMinStreamSize);
  le::Put32(out, kEndOfChain);  // no mini FAT
  le::Put32(out, 0);
  le::Put32(out, difatSectors ? firstDifat : kEndOfChain);
  le::Put32(out, quint32(difatSectors));
  for (int i = 0; i < kHeaderDifatEntries; ++i) {
    le::Put32(out, i < fatSectors ? firstFat + quint32(i) : kFreeSect);
  }

  out.append(stream);
  PadToSector(out);

  // DIFAT sectors: the FAT sectors past the header's 109, 127 per sector,
  // each sector ending with the number of the next.
  qint64 fatListed = kHeaderDifatEntries;
  for (qint64 d = 0; d < difatSectors; ++d) {
    for (int i = 0; i < kIdsPerSector - 1; ++i, ++fatListed) {
      le::Put32(out, fatListed < fatSectors ? firstFat + quint32(fatListed) : kFreeSect);
    }
    le::Put32(out, d + 1 < difatSectors ? firstDifat + quint32(d + 1) : kEndOfChain);
  }

  // FAT.
  for (qint64 s = 0; s < fatSectors * kIdsPerSector; ++s) {
    quint32 v = kFreeSect;
    if (s < streamSectors) {
      v = s + 1 < streamSectors ? quint32(s + 1) : kEndOfChain;
    } else if (s < firstFat) {
      v = kDifSect;
    } else if (s < dirSector) {
      v = kFatSect;
    } else if (s == dirSector) {
      v = kEndOfChain;
    }
    le::Put32(out, v);
  }

  // Directory: the root storage, its one stream, two unused entries.
  PutDirEntry(out, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  PutDirEntry(out, streamName, 2, kNoStream, 0, quint32(stream.size()));
  PutDirEntry(out, QString(), 0, kNoStream, 0, 0);
  PutDirEntry(out, QString(), 0, kNoStream, 0, 0);
  return out;
}

}  // namespace qm
