/*
 * Owns one named Qt connection to a PostgreSQL server and turns failures of the driver into
 * classified NetworkErrors. open() sets up and logs in; after that exec() and scalar() both go
 * through query(), the one place where statements run. An error passes through errorFrom(), which
 * picks a kind from the SQLSTATE code and the message text and then the wording for the user. The
 * connection name marks ownership: it is empty in a default, closed or moved-from object, and
 * close() then does nothing.
 */
#include "network/server_connection.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlError>

namespace qm {

namespace {

// Qt keeps connections by name and replaces an earlier one of the same name, so every name needs a
// fresh number. It is atomic because connections may be opened in several threads.
QAtomicInteger<quint64> g_serverConnections;

// The server's own words, without the driver's prefixes.
QString ServerText(const QSqlError& e) {
  QString t = e.databaseText().trimmed();
  if (t.isEmpty()) t = e.driverText().trimmed();
  return t;
}

// The SQLSTATE code is the surer sign, but a failed login often comes without one, hence the text
// tests. The order matters: a wrong password can read "connection to server at … failed: …
// password authentication failed", which would count as Unreachable if that test came first.
NetworkError::Kind KindOf(const QString& state, const QString& text) {
  using K = NetworkError::Kind;
  if (state == QLatin1String("QM001")) return K::StationTaken;
  if (state == QLatin1String("QM002")) return K::WrongVersion;
  if (state == QLatin1String("28P01") || state == QLatin1String("28000") ||
      text.contains(QLatin1String("password authentication failed")) ||
      text.contains(QLatin1String("no password supplied")) ||
      text.contains(QLatin1String("authentication failed"))) {
    return K::Login;
  }
  if (state == QLatin1String("3D000") || (text.contains(QLatin1String("database \"")) &&
                                          text.contains(QLatin1String("does not exist")))) {
    return K::NoElection;
  }
  // Must come before the general test for 42501 below, which turns other missing rights into
  // Refused.
  if (state == QLatin1String("42501") && text.contains(QLatin1String("for database"))) {
    // Not granted this election's database: it is not one this login counts in.
    return K::NoElection;
  }
  // Class 08 holds connection failures, and 57P covers a server shutting down or starting up, such
  // as 57P01.
  if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) ||
      text.contains(QLatin1String("could not connect")) ||
      text.contains(QLatin1String("Connection refused")) ||
      text.contains(QLatin1String("could not translate host name")) ||
      text.contains(QLatin1String("timeout expired")) ||
      text.contains(QLatin1String("server closed the connection")) ||
      text.contains(QLatin1String("no connection to the server")) ||
      text.contains(QLatin1String("connection to server")) ||
      text.contains(QLatin1String("terminating connection"))) {
    return K::Unreachable;
  }
  // Class 23 is a broken constraint, for example 23505 for a duplicate key.
  if (state == QLatin1String("42501") || state.startsWith(QLatin1String("23"))) return K::Refused;
  if (text.contains(QLatin1String("pg_hba.conf"))) return K::Refused;
  return K::Other;
}

QString MessageOf(NetworkError::Kind kind, const QString& serverText) {
  using K = NetworkError::Kind;
  // The server's text is added only where it helps to find the cause. There is no default branch,
  // so a compiler can warn when a new kind is not handled.
  switch (kind) {
    case K::Unreachable:
      return kServerUnreachable + QLatin1Char('\n') + serverText;
    case K::Login:
      return kServerLoginFailed;
    case K::NoElection:
      return kServerNoElection;
    case K::WrongVersion:
      return kServerWrongVersion;
    case K::StationTaken:
      return kStationNameTaken;
    case K::Refused:
      return kServerRefused + QLatin1Char('\n') + serverText;
    case K::Other:
      break;
  }
  return QStringLiteral("计票服务器出错：") + serverText;
}

}  // namespace

// The base class gets the text as UTF-8 for what(), while message() keeps the QString for display.
NetworkError::NetworkError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}

NetworkError ServerConnection::errorFrom(const QSqlError& e) {
  const QString text = ServerText(e);
  const auto kind = KindOf(e.nativeErrorCode(), text);
  return NetworkError(kind, MessageOf(kind, text));
}

ServerConnection::~ServerConnection() {
  close();
}

// The members start out empty, so the assignment finds nothing to close.
ServerConnection::ServerConnection(ServerConnection&& other) noexcept {
  *this = std::move(other);
}

ServerConnection& ServerConnection::operator=(ServerConnection&& other) noexcept {
  if (this != &other) {
    // Our own connection must go first, or its name would stay registered with Qt and nobody would
    // remove it. The self-check above keeps this from closing the very connection being moved.
    close();
    connectionName_ = std::move(other.connectionName_);
    address_ = std::move(other.address_);
    db_ = std::move(other.db_);
    // Without its name the other object's destructor does nothing, and resetting its handle leaves
    // this object as the only holder.
    other.connectionName_.clear();
    other.db_ = QSqlDatabase();
  }
  return *this;
}

ServerConnection ServerConnection::open(const ServerAddress& address, const QString& password,
                                        const QString& database) {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
    throw NetworkError(
        NetworkError::Kind::Other,
        QStringLiteral("本机缺少 PostgreSQL 数据库驱动（libqt6sql6-psql），无法联网计票。"));
  }
  ServerConnection c;
  c.connectionName_ = QStringLiteral("qm-server-%1").arg(g_serverConnections.fetchAndAddRelaxed(1));
  c.address_ = address;
  c.db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), c.connectionName_);
  c.db_.setHostName(address.host);
  c.db_.setPort(address.port);
  // The organiser has to reach the admin database before the election's own exists, hence the
  // override.
  c.db_.setDatabaseName(database.isEmpty() ? address.election : database);
  c.db_.setUserName(address.login);
  c.db_.setPassword(password);
  // TLS whenever the server has it; a hall's network must not wait long for
  // a server that is gone.
  c.db_.setConnectOptions(QStringLiteral(
      "sslmode=prefer;connect_timeout=5;application_name=qiming-vote;keepalives_idle=5;"
      "keepalives_interval=2;keepalives_count=3"));
  const bool ok = c.db_.open();
  // The driver keeps what it was given; the password is not needed again.
  c.db_.setPassword(QString());
  if (!ok) {
    // The error is read before close(), which gives up the handle that holds it.
    const NetworkError err = errorFrom(c.db_.lastError());
    c.close();
    throw err;
  }
  // If this throws, the destructor of c closes and unregisters the connection.
  c.exec(QStringLiteral("set client_encoding to 'UTF8'"));
  return c;
}

// Tells the driver's view, not a fresh check of the network: a lost server may show only when the
// next statement fails.
bool ServerConnection::isOpen() const {
  return db_.isValid() && db_.isOpen();
}

void ServerConnection::close() {
  if (connectionName_.isEmpty()) return;
  if (db_.isValid()) db_.close();
  // Our handle must be released before removeDatabase(), or Qt warns that the connection is still
  // in use. Queries returned by query() hold on to it too, so they should be gone by then.
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
  connectionName_.clear();
}

void ServerConnection::exec(const QString& sql, const QVariantList& binds) {
  query(sql, binds);
}

QSqlQuery ServerConnection::query(const QString& sql, const QVariantList& binds) {
  QSqlQuery q(db_);
  // Rows can be read only once and from first to last, which spares the query a cache for going
  // back.
  q.setForwardOnly(true);
  if (binds.isEmpty()) {
    // Without values the statement goes as written (no placeholder rewriting).
    if (!q.exec(sql)) throw errorFrom(q.lastError());
    return q;
  }
  if (!q.prepare(sql)) throw errorFrom(q.lastError());
  // Positions count from 0, so the first ? takes binds[0].
  for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds.at(i));
  if (!q.exec()) throw errorFrom(q.lastError());
  return q;
}

QVariant ServerConnection::scalar(const QString& sql, const QVariantList& binds) {
  QSqlQuery q = query(sql, binds);
  // No row gives an invalid QVariant, which toInt() turns into 0 and toBool() into false.
  return q.next() ? q.value(0) : QVariant();
}

void ServerConnection::begin() {
  if (!db_.transaction()) throw errorFrom(db_.lastError());
}

void ServerConnection::commit() {
  if (!db_.commit()) {
    // The error is copied before the rollback, which could overwrite it.
    const NetworkError err = errorFrom(db_.lastError());
    db_.rollback();
    throw err;
  }
}

void ServerConnection::rollback() {
  // ServerTransaction calls this from its destructor, possibly after the connection was closed, so
  // it checks first and does not throw on failure.
  if (isOpen()) db_.rollback();
}

bool ServerConnection::usesTls() {
  return scalar(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()"))
      .toBool();
}

int ServerConnection::serverVersion() {
  // The result compares directly with kOldestServerVersion: 150004 passes a minimum of 150000,
  // while 140009 does not.
  return scalar(QStringLiteral("select current_setting('server_version_num')::int")).toInt();
}

}  // namespace qm
