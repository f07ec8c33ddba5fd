#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "network/server_connection.h"

namespace qm::test {

// A throwaway PostgreSQL server in a temporary folder, listening on a free
// loopback port only, set up with the same script a hall's server gets.
// PostgreSQL does not run as root: as root, the server runs as the user
// postgres. Missing binaries are an error, never a skipped test.
class PgTestServer {
 public:
  PgTestServer() = default;
  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // Creates and starts the server; false with the reason in *error.
  // withTls: a self-signed certificate is made and TLS turned on.
  bool start(QString* error, bool withTls = false);
  // Stops the server (fast: sessions are ended) and starts it again on the
  // same port, keeping its data.
  bool stop(QString* error = nullptr);
  bool restart(QString* error = nullptr);
  bool running() const { return running_; }

  QString host() const { return QStringLiteral("127.0.0.1"); }
  int port() const { return port_; }
  // The organiser's login, as the server script makes it.
  const QString& organiserPassword() const { return organiserPassword_; }
  ServerAddress organiser(const QString& election = QString()) const {
    return {host(), port_, election, kOrganiser};
  }
  // Runs SQL as the server's superuser (through psql); false with psql's
  // output in *error.
  bool superuser(const QString& sql, const QString& database = QStringLiteral("postgres"),
                 QString* error = nullptr);
  // The folder of the PostgreSQL programs; empty when none is installed.
  static QString binDir();

 private:
  static inline const QString kOrganiser = QStringLiteral("qm_organiser");
  bool run(const QString& program, const QStringList& args, QString* output,
           const QByteArray& input = {}, int timeoutMs = 60000);
  std::unique_ptr<QTemporaryDir> dir_;
  QString bin_;
  QString data_;
  int port_ = 0;
  bool running_ = false;
  bool asRoot_ = false;
  QString organiserPassword_;
};

}  // namespace qm::test
