/*
 * Builds a private PostgreSQL cluster in a temporary folder and drives it with PostgreSQL's own
 * programs: initdb, pg_ctl and psql. They all go through run, which switches to the user postgres
 * when the tests run as root and hands back the program's output for error messages. start has to
 * come first, since it sets the folder, the program path and the port that stop, restart and
 * superuser use. running_ changes only when pg_ctl reports success, and the destructor goes by it.
 */
#include "network/pg_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QVersionNumber>

namespace qm::test {

namespace {

// A port nobody listens on now (the server takes it a moment later).
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back. The result is 0
  // if any step fails.
  a.sin_port = 0;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    socklen_t len = sizeof a;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) port = ntohs(a.sin_port);
  }
  ::close(s);
  return port;
}

// Starts chown directly and not through run, which by then would switch to postgres, a user who
// cannot take over root's files.
bool ChownTree(const QString& path, uid_t uid, gid_t gid) {
  QProcess p;
  p.start(QStringLiteral("chown"),
          {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid), path});
  return p.waitForFinished(30000) && p.exitCode() == 0;
}

// The environment variable wins over the path compiled in.
QString SourceDir() {
  const QString d = qEnvironmentVariable("QM_SOURCE_DIR");
  return d.isEmpty() ? QStringLiteral(QM_SOURCE_DIR_DEFAULT) : d;
}

}  // namespace

QString PgTestServer::binDir() {
  QDir root(QStringLiteral("/usr/lib/postgresql"));
  QString best;
  QVersionNumber bestVersion;
  for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString bin = root.filePath(v) + QStringLiteral("/bin");
    if (!QFile::exists(bin + QStringLiteral("/initdb"))) continue;
    const QVersionNumber n = QVersionNumber::fromString(v);
    // Versions are compared as numbers: as text "9.6" would beat "16". Folders without initdb,
    // such as those holding only client programs, were skipped above.
    if (best.isEmpty() || n > bestVersion) {
      best = bin;
      bestVersion = n;
    }
  }
  return best;
}

PgTestServer::~PgTestServer() {
  // The members still exist here, so pg_ctl finds its data folder; dir_ removes the folder
  // afterwards.
  if (running_) stop();
}

bool PgTestServer::run(const QString& program, const QStringList& args, QString* output,
                       const QByteArray& input, int timeoutMs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  // The user postgres may have no access to the folder the tests were started in, but it owns this
  // one.
  p.setWorkingDirectory(dir_->path());
  if (asRoot_) {
    // The "--" keeps runuser from taking the program's options as its own.
    p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                   QStringLiteral("--"), program} +
                                           args);
  } else {
    p.start(program, args);
  }
  if (!p.waitForStarted(10000)) {
    if (output) *output = program + QStringLiteral(": cannot start");
    return false;
  }
  if (!input.isEmpty()) p.write(input);
  // psql reads its SQL from standard input and ends only at end of file; left open, it would wait
  // until the timeout.
  p.closeWriteChannel();
  const bool finished = p.waitForFinished(timeoutMs);
  // A program past its time is killed and waited for, and counts as failed whatever it printed.
  if (!finished) p.kill(), p.waitForFinished(5000);
  const QString out = QString::fromUtf8(p.readAll());
  if (output) *output = out;
  return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgTestServer::start(QString* error, bool withTls) {
  QString dummy;
  // Lets the code below write a reason without asking each time whether the caller wants one.
  QString& err = error ? *error : dummy;
  bin_ = binDir();
  if (bin_.isEmpty()) {
    err = QStringLiteral(
        "no PostgreSQL server programs under /usr/lib/postgresql "
        "(scripts/deps.sh installs them)");
    return false;
  }
  dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qm-pg-XXXXXX"));
  if (!dir_->isValid()) {
    err = QStringLiteral("no temporary folder");
    return false;
  }
  asRoot_ = ::geteuid() == 0;
  if (asRoot_) {
    const passwd* pw = ::getpwnam("postgres");
    if (!pw) {
      err = QStringLiteral("running as root and there is no user postgres to run the server as");
      return false;
    }
    // Must come before initdb, which runs as postgres and creates the data folder in here.
    if (!ChownTree(dir_->path(), pw->pw_uid, pw->pw_gid)) {
      err = QStringLiteral("cannot hand the temporary folder to postgres");
      return false;
    }
  }
  data_ = dir_->path() + QStringLiteral("/data");
  QString out;
  // Local socket connections need no password, which superuser relies on; connections over TCP
  // must give one.
  if (!run(bin_ + QStringLiteral("/initdb"),
           {QStringLiteral("-D"), data_, QStringLiteral("-U"), QStringLiteral("postgres"),
            QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
            QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256")},
           &out)) {
    err = QStringLiteral("initdb failed: ") + out;
    return false;
  }
  // The socket goes into the temporary folder, where superuser looks for it. The port is absent
  // because restart passes it on the command line.
  QStringList conf = {
      QStringLiteral("listen_addresses = '127.0.0.1'"),
      QStringLiteral("unix_socket_directories = '%1'").arg(dir_->path()),
      QStringLiteral("password_encryption = 'scram-sha-256'"),
      // A throwaway server: durability is the local file's business here.
      QStringLiteral("fsync = off"),
      QStringLiteral("max_connections = 60"),
  };
  if (withTls) {
    const QString crt = dir_->path() + QStringLiteral("/server.crt");
    const QString key = dir_->path() + QStringLiteral("/server.key");
    // Made through run, so that the key belongs to the user who runs the server and has to read
    // it.
    if (!run(QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
              QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
              QStringLiteral("-keyout"), key, QStringLiteral("-out"), crt},
             &out)) {
      err = QStringLiteral("openssl failed: ") + out;
      return false;
    }
    conf << QStringLiteral("ssl = on") << QStringLiteral("ssl_cert_file = '%1'").arg(crt)
         << QStringLiteral("ssl_key_file = '%1'").arg(key);
  }
  {
    // Appended, because PostgreSQL takes the last of several settings with the same name. The
    // block closes the file, and so writes it out, before the server starts.
    QFile f(data_ + QStringLiteral("/postgresql.conf"));
    if (!f.open(QIODevice::Append)) {
      err = QStringLiteral("cannot write postgresql.conf");
      return false;
    }
    f.write((QLatin1Char('\n') + conf.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  }
  // Another process can take the port between FreePort and the server's start, so each attempt
  // picks a new one.
  for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
    port_ = FreePort();
    running_ = restart(&err);
  }
  if (!running_) return false;
  QFile script(SourceDir() + QStringLiteral("/scripts/lan-server.sql"));
  if (!script.open(QIODevice::ReadOnly)) {
    err = QStringLiteral("cannot read scripts/lan-server.sql");
    return false;
  }
  if (!superuser(QString::fromUtf8(script.readAll()), QStringLiteral("postgres"), &err)) {
    return false;
  }
  // Only hexadecimal digits, so the password can stand between quotes in the SQL below without
  // escaping.
  organiserPassword_ = QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::number(QRandomGenerator::system()->generate64()),
                               QCryptographicHash::Sha256)
          .toHex()
          .left(24));
  return superuser(QStringLiteral("alter role qm_organiser password '%1'").arg(organiserPassword_),
                   QStringLiteral("postgres"), &err);
}

bool PgTestServer::stop(QString* error) {
  QString out;
  const bool ok = run(
      bin_ + QStringLiteral("/pg_ctl"),
      {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("fast"),
       QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("stop")},
      &out);
  // After a failed stop running_ stays true, and the destructor tries once more.
  if (ok) running_ = false;
  if (!ok && error) *error = QStringLiteral("pg_ctl stop failed: ") + out;
  return ok;
}

bool PgTestServer::restart(QString* error) {
  QString out;
  // port_ is unchanged since start, so addresses handed out earlier still work. With -l the server
  // writes to a log file and does not hold on to the pipe that run reads.
  const bool ok = run(bin_ + QStringLiteral("/pg_ctl"),
                      {QStringLiteral("-D"), data_, QStringLiteral("-l"),
                       dir_->path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                       QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                       QStringLiteral("-p %1").arg(port_), QStringLiteral("start")},
                      &out);
  if (ok) running_ = true;
  if (!ok && error) {
    QFile log(dir_->path() + QStringLiteral("/server.log"));
    log.open(QIODevice::ReadOnly);
    *error = QStringLiteral("pg_ctl start failed: ") + out + QString::fromUtf8(log.readAll());
  }
  return ok;
}

bool PgTestServer::superuser(const QString& sql, const QString& database, QString* error) {
  QString out;
  // -h with a folder means the socket in it, and -X ignores a personal psqlrc. Without
  // ON_ERROR_STOP psql would carry on after a failed statement and still exit with 0.
  const bool ok = run(bin_ + QStringLiteral("/psql"),
                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                       dir_->path(), QStringLiteral("-p"), QString::number(port_),
                       QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"),
                       database, QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")},
                      &out, sql.toUtf8());
  if (!ok && error) *error = QStringLiteral("psql failed: ") + out;
  return ok;
}

}  // namespace qm::test
