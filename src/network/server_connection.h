#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace qm {

// Where an election lives on the server and who logs in to it.
struct ServerAddress {
  QString host;
  int port = 5432;
  QString election;  // the election's database on the server
  QString login;     // the server role logged in as
  bool operator==(const ServerAddress&) const = default;
};

// What went wrong talking to the server, told in Chinese; the server's own
// message follows on its own line where it helps.
class NetworkError : public std::runtime_error {
 public:
  enum class Kind {
    Unreachable,   // no answer at that address
    Login,         // wrong login or password
    NoElection,    // no such election on the server
    WrongVersion,  // a server of another version
    StationTaken,  // the station name is used by another computer
    Refused,       // the server refused what was asked (a right, a rule)
    Other,
  };
  NetworkError(Kind kind, const QString& message);
  Kind kind() const { return kind_; }
  const QString& message() const { return message_; }

 private:
  Kind kind_;
  QString message_;
};

inline const QString kServerUnreachable =
    QStringLiteral("无法连接到计票服务器，请检查服务器地址、端口和网络。");
inline const QString kServerLoginFailed = QStringLiteral("计票点名称或密码不正确。");
inline const QString kServerNoElection = QStringLiteral("服务器上没有这个选举。");
inline const QString kServerWrongVersion =
    QStringLiteral("计票服务器的版本与本程序不符，请用本程序附带的脚本设置服务器。");
inline const QString kStationNameTaken = QStringLiteral("计票点名称已被使用，请换一个名称。");
inline const QString kServerRefused = QStringLiteral("计票服务器拒绝了这项操作。");

// One connection to a database on the server, used in the thread that
// opened it. TLS is used whenever the server offers it; the password is
// handed to the driver and kept nowhere else.
class ServerConnection {
 public:
  ServerConnection() = default;
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;
  ServerConnection(ServerConnection&& other) noexcept;
  ServerConnection& operator=(ServerConnection&& other) noexcept;

  // Opens the election's database (or `database` when given). Throws
  // NetworkError.
  static ServerConnection open(const ServerAddress& address, const QString& password,
                               const QString& database = QString());

  bool isOpen() const;
  void close();
  QSqlDatabase& handle() { return db_; }
  const ServerAddress& address() const { return address_; }

  // Each throws NetworkError; values bind to the ? placeholders in order.
  void exec(const QString& sql, const QVariantList& binds = {});
  QSqlQuery query(const QString& sql, const QVariantList& binds = {});
  QVariant scalar(const QString& sql, const QVariantList& binds = {});
  void begin();
  void commit();
  void rollback();

  // Whether this connection is encrypted.
  bool usesTls();
  // The server's version number (150004 for 15.4).
  int serverVersion();

  // The error for a failed statement or login, classified.
  static NetworkError errorFrom(const class QSqlError& e);

 private:
  QString connectionName_;
  ServerAddress address_;
  QSqlDatabase db_;
};

// Rolls back on scope exit unless committed.
class ServerTransaction {
 public:
  explicit ServerTransaction(ServerConnection& c) : c_(c) { c_.begin(); }
  ~ServerTransaction() {
    if (!done_) c_.rollback();
  }
  ServerTransaction(const ServerTransaction&) = delete;
  ServerTransaction& operator=(const ServerTransaction&) = delete;
  void commit() {
    done_ = true;
    c_.commit();
  }

 private:
  ServerConnection& c_;
  bool done_ = false;
};

}  // namespace qm
