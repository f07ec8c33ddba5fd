// Puts an empty election database at the given path when none is there.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "db/database.h"
#include "db/schema.h"

// Exits with 0 when the file was created or already stood there, 1 when creating failed and 2 on a
// wrong argument count.
int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm-makedb <path/qm.mdb>\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  if (QFileInfo::exists(path)) {
    std::printf("kept existing %s\n", argv[1]);
    return 0;
  }
  // Failure comes back either as false or as a thrown DbError; both end in exit code 1.
  try {
    if (!qm::CreateEmptyElectionDatabase(path)) {
      std::fprintf(stderr, "could not create %s\n", argv[1]);
      return 1;
    }
  } catch (const qm::DbError& e) {
    std::fprintf(stderr, "could not create %s: %s\n", argv[1], e.what());
    return 1;
  }
  std::printf("created empty %s\n", argv[1]);
  return 0;
}
