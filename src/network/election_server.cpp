/*
 * Keeps one election in a PostgreSQL database of its own and moves ballots and withdrawals between
 * it and the stations. CreateElection comes first, then AddStation for each further station; a
 * station claims its place with ClaimStation, adds rows with SendBallots and fetches them with
 * ReadServerChanges. A ballot taken back keeps its row: a withdrawal is a second row with the same
 * uid, and the counts leave out ballots that have one. Both tables are keyed by uid and stamped
 * with the writing transaction, so a repeated send adds nothing and a reader can resume from a
 * transaction id.
 */
#include "network/election_server.h"

#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlQuery>

#include "db/database.h"

namespace qm {

namespace {

// The election's tables. Every station reads everything; a station adds
// ballots and withdrawals only as itself (the policies below, checked by the
// server whatever the client sends); the list, the run and the stations are
// the organiser's, who owns the tables.
const char* const kElectionSchema[] = {
    R"(create table election (
         only_row boolean primary key default true check (only_row),
         format integer not null,
         name text not null,
         seats integer not null check (seats >= 0),
         run_open boolean not null default true))",
    R"(create table candidates (
         id integer primary key,
         name text not null unique,
         write_in boolean not null default false))",
    R"(create table stations (
         name text primary key,
         login name not null unique,
         machine text,
         last_seen timestamptz,
         reported integer,
         withdrawn boolean not null default false))",
    // tx: the writing transaction, so that a reader never misses a row that
    // committed after a later one.
    R"(create table ballots (
         uid text primary key check (uid ~ '^[0-9a-f]{32}$'),
         station text not null references stations (name),
         origin text not null default '',
         stored_at text not null default '',
         type text not null default '',
         marks jsonb not null default '{}' check (jsonb_typeof(marks) = 'object'),
         tx xid8 not null default pg_current_xact_id()))",
    R"(create index ballots_tx on ballots (tx))",
    R"(create table withdrawals (
         uid text primary key check (uid ~ '^[0-9a-f]{32}$'),
         station text not null references stations (name),
         withdrawn_at text not null default '',
         tx xid8 not null default pg_current_xact_id()))",
    R"(create index withdrawals_tx on withdrawals (tx))",
    // The station the logged-in role counts for; none once withdrawn.
    R"(create function my_station() returns text language sql stable security definer
         set search_path = public, pg_catalog as
         $$ select name from stations where login = session_user and not withdrawn $$)",
    R"(alter table ballots enable row level security)",
    R"(create policy everyone_reads on ballots for select using (true))",
    R"(create policy station_adds_own on ballots for insert with check (station = my_station()))",
    R"(alter table withdrawals enable row level security)",
    R"(create policy everyone_reads on withdrawals for select using (true))",
    R"(create policy station_withdraws_own on withdrawals for insert with check (
         station = my_station() and not exists (
           select 1 from ballots b where b.uid = withdrawals.uid and b.station <> my_station())))",
    // Claims the station for one computer and notes that it is connected,
    // with the number of its own ballots it holds (null: not told).
    R"(create function station_seen(machine text, stored integer) returns text
         language plpgsql security definer
         set search_path = public, pg_catalog as $$
       declare
         s stations;
       begin
         select * into s from stations where login = session_user for update;
         if not found or s.withdrawn then
           raise exception 'not a station of this election' using errcode = '42501';
         end if;
         if s.machine is not null and s.machine <> station_seen.machine then
           raise exception 'station % is used by another computer', s.name using errcode = 'QM001';
         end if;
         update stations set machine = station_seen.machine, last_seen = now(),
           reported = coalesce(station_seen.stored, reported)
           where login = session_user;
         return s.name;
       end
       $$)",
    R"(revoke all on function station_seen(text, integer) from public)",
    // Notifications only wake the readers; what they read is the tables.
    R"(create function announce_change() returns trigger language plpgsql as $$
       begin
         perform pg_notify('qm_election', tg_table_name);
         return null;
       end
       $$)",
    R"(create trigger ballots_changed after insert or update or delete on ballots
         for each statement execute function announce_change())",
    R"(create trigger withdrawals_changed after insert on withdrawals
         for each statement execute function announce_change())",
    R"(create trigger candidates_changed after insert or update or delete on candidates
         for each statement execute function announce_change())",
    R"(create trigger election_changed after update on election
         for each statement execute function announce_change())",
};

QString Sql(const char* text) {
  return QString::fromUtf8(text);
}

// Rights of a station's login in the election's database.
QStringList StationGrants(const QString& election, const QString& login) {
  // A login or election name becomes part of the statement text, since GRANT takes no bound
  // values; quoting keeps spaces and quote marks within the identifier.
  const QString l = QuoteIdent(login);
  // The inserts are granted by column and leave out tx, so a station cannot choose its own
  // transaction stamp and the default fills it in. Update and delete are not granted. These must
  // run on a connection to the election's database, where the tables are. The two-argument arg()
  // replaces both places in one pass, so an election name containing %2 stays as it is.
  return {
      QStringLiteral("grant connect on database %1 to %2").arg(QuoteIdent(election), l),
      QStringLiteral("grant select on election, candidates, stations, ballots, withdrawals to ") +
          l,
      QStringLiteral("grant insert (uid, station, origin, stored_at, type, marks) on ballots to ") +
          l,
      QStringLiteral("grant insert (uid, station, withdrawn_at) on withdrawals to ") + l,
      QStringLiteral("grant execute on function station_seen(text, integer) to ") + l,
  };
}

// The SCRAM verifier of a password, computed here so that the password is
// never part of a statement.
QString ScramVerifier(ServerConnection& c, const QString& login, const QString& password) {
  // Qt hands out the driver's native connection as a QVariant. The type name is checked before the
  // cast below, because reading another driver's handle as a PGconn would be undefined behaviour;
  // pg_conn is the struct behind the PGconn typedef, so both spellings are accepted.
  const QVariant h = c.handle().driver()->handle();
  if (!h.isValid() ||
      (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) {
    throw NetworkError(NetworkError::Kind::Other, QStringLiteral("无法计算密码的校验值。") +
                                                      QString::fromLatin1(h.typeName()));
  }
  // data() points at the pointer held in the variant, hence the one dereference. The connection
  // still belongs to the driver and must not be closed here.
  PGconn* conn = *static_cast<PGconn* const*>(h.data());
  // The algorithm is named outright; with a null one libpq would ask the server for its
  // password_encryption setting. The result is null on failure, with the reason left in the
  // connection's error message.
  char* v = PQencryptPasswordConn(conn, password.toUtf8().constData(), login.toUtf8().constData(),
                                  "scram-sha-256");
  if (!v) {
    throw NetworkError(NetworkError::Kind::Other, QStringLiteral("无法计算密码的校验值：") +
                                                      QString::fromUtf8(PQerrorMessage(conn)));
  }
  // Copied before the release, because v is libpq's memory and has to go back through PQfreemem.
  const QString out = QString::fromLatin1(v);
  PQfreemem(v);
  return out;
}

// Reads the marks of one ballot, candidate name to mark. Text that is not a JSON object gives an
// empty hash, and a value that is not a string becomes an empty one; SendBallots writes strings
// only.
QHash<QString, QString> MarksFromJson(const QString& text) {
  QHash<QString, QString> out;
  const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
  for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), it.value().toString());
  return out;
}

}  // namespace

// Derives the role name from both names, because roles are shared by all databases of a PostgreSQL
// server: two elections may each have a station of the same name. The result is 5 + 32 = 37 ASCII
// characters whatever the names' length, below PostgreSQL's usual limit of 63 bytes for
// identifiers. The same pair gives the same login each time.
QString StationLogin(const QString& election, const QString& station) {
  // The zero byte marks where the election's name ends. Without it "ab" with "c" and "a" with "bc"
  // would give the same key, and so the same login.
  const QByteArray key = election.toUtf8() + '\0' + station.toUtf8();
  return QStringLiteral("qm_s_") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex());
}

// Builds the database over the admin connection, then fills it over a second one opened as the
// organiser.
void CreateElection(ServerConnection& admin, const ServerAddress& organiser,
                    const QString& password, const ElectionSetup& setup) {
  if (setup.election.trimmed().isEmpty() || setup.organiserStation.trimmed().isEmpty()) {
    throw NetworkError(NetworkError::Kind::Other, QStringLiteral("请填写选举名称和本站名称。"));
  }
  // Asked first to give the operator a plain message; the server itself also refuses a second
  // database of the same name.
  const QVariant exists = admin.scalar(
      QStringLiteral("select count(*) from pg_database where datname = ?"), {setup.election});
  if (exists.toInt() > 0) {
    throw NetworkError(NetworkError::Kind::Refused, QStringLiteral("服务器上已有同名的选举。"));
  }
  // CREATE DATABASE cannot run inside a transaction block, so it comes before the transaction
  // below, which covers the tables and their first rows. template0 is the template that allows an
  // encoding other than that of template1.
  admin.exec(QStringLiteral("create database %1 encoding 'UTF8' template template0")
                 .arg(QuoteIdent(setup.election)));
  // PostgreSQL lets every role connect to a new database by default. After this a station gets in
  // only through the connect right in StationGrants.
  admin.exec(
      QStringLiteral("revoke all on database %1 from public").arg(QuoteIdent(setup.election)));
  // A PostgreSQL session stays with one database, so the tables need a new connection to the one
  // just created.
  ServerAddress a = organiser;
  a.election = setup.election;
  ServerConnection e = ServerConnection::open(a, password);
  ServerTransaction t(e);
  for (const char* statement : kElectionSchema) e.exec(Sql(statement));
  // ClaimStation compares this format number with its own kServerFormat and turns away a client
  // that differs.
  e.exec(QStringLiteral("insert into election (format, name, seats) values (?, ?, ?)"),
         {kServerFormat, setup.election, setup.seats});
  for (const ServerCandidate& c : setup.candidates) {
    e.exec(QStringLiteral("insert into candidates (id, name, write_in) values (?, ?, ?)"),
           {c.id, c.name, c.writeIn});
  }
  // The organiser counts as a station too. my_station() finds this row by login, which is what
  // lets the organiser's own ballots and withdrawals carry a station name. The machine stays null
  // until the first claim.
  e.exec(QStringLiteral("insert into stations (name, login) values (?, current_user)"),
         {setup.organiserStation});
  t.commit();
}

// Needs two connections: admin for the login, which belongs to the whole server, and election for
// the rights and the row in its stations table.
void AddStation(ServerConnection& admin, ServerConnection& election, const QString& name,
                const QString& password) {
  if (name.trimmed().isEmpty()) {
    throw NetworkError(NetworkError::Kind::Other, QStringLiteral("请填写计票点名称。"));
  }
  if (password.size() < 8) {
    throw NetworkError(NetworkError::Kind::Other, QStringLiteral("计票点密码至少要有 8 个字符。"));
  }
  // The database bears the election's name, so this is the same text that StationLogin must be
  // given for this election elsewhere.
  const QString electionName = election.handle().databaseName();
  if (election.scalar(QStringLiteral("select count(*) from stations where name = ?"), {name})
          .toInt() > 0) {
    throw NetworkError(NetworkError::Kind::StationTaken, kStationNameTaken);
  }
  const QString login = StationLogin(electionName, name);
  // Comes before the grants, because GRANT fails for a role that does not exist. What is passed on
  // is the verifier, not the password.
  admin.exec(QStringLiteral("select qiming.create_station_login(?, ?)"),
             {login, ScramVerifier(admin, login, password)});
  // The rights and the station's row appear together or not at all.
  ServerTransaction t(election);
  for (const QString& g : StationGrants(electionName, login)) election.exec(g);
  election.exec(QStringLiteral("insert into stations (name, login) values (?, ?)"), {name, login});
  t.commit();
}

// Takes a whole station out of the count by adding a withdrawal for each of its ballots. The
// ballots' rows remain.
int WithdrawServerStation(ServerConnection& admin, ServerConnection& election,
                          const QString& name) {
  const QString login =
      election.scalar(QStringLiteral("select login from stations where name = ?"), {name})
          .toString();
  // The login is empty when no station has this name. The organiser is refused because
  // my_station() gives null for a withdrawn station, and the withdrawals below need it to name the
  // organiser.
  if (login.isEmpty() || login == kOrganiserLogin) {
    throw NetworkError(NetworkError::Kind::Refused, QStringLiteral("不能撤回这个计票点。"));
  }
  ServerTransaction t(election);
  election.exec(QStringLiteral("update stations set withdrawn = true where name = ?"), {name});
  // my_station() is the station of this session, the organiser's, not the one being withdrawn.
  // Inserting for another station's ballots goes past the policy on withdrawals because row level
  // security does not bind the tables' owner. Ballots withdrawn earlier are skipped: with 120
  // ballots and 5 already taken back, 115 rows are added and 115 is returned.
  QSqlQuery q = election.query(
      QStringLiteral("insert into withdrawals (uid, station, withdrawn_at) "
                     "select uid, my_station(), to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS') "
                     "from ballots where station = ? on conflict (uid) do nothing"),
      {name});
  const int withdrawn = q.numRowsAffected();
  t.commit();
  // Shut out, and its open sessions ended, by the server's own function.
  admin.exec(QStringLiteral("select qiming.set_station_login(?, false)"), {login});
  return withdrawn;
}

// Frees the station for another computer: station_seen refuses a claim only while a different
// machine is noted. The next computer to claim it takes it, which may be the old one if it is
// still running.
void ReleaseStation(ServerConnection& election, const QString& name) {
  election.exec(QStringLiteral("update stations set machine = null where name = ?"), {name});
}

// The new id is one above the highest: 1, 2 and 5 give 6. On an empty list max() still yields one
// row, holding null, so the first id is 0 + 1 = 1. A name already on the list fails on the unique
// constraint. The insert's trigger notifies listeners, so stations can pick up the candidate.
void AddServerCandidate(ServerConnection& election, const QString& name, bool writeIn) {
  election.exec(QStringLiteral("insert into candidates (id, name, write_in) "
                               "select coalesce(max(id), 0) + 1, ?, ? from candidates"),
                {name, writeIn});
}

// Needs no where clause, because the only_row key keeps the table to a single row.
void SetServerRunOpen(ServerConnection& election, bool open) {
  election.exec(QStringLiteral("update election set run_open = ?"), {open});
}

// Checks that client and server fit together, then claims the station for this machine and returns
// its name. Calling it again from the same machine is allowed and renews last_seen.
QString ClaimStation(ServerConnection& election, const QString& machine, int stored) {
  if (election.serverVersion() < kOldestServerVersion) {
    throw NetworkError(NetworkError::Kind::WrongVersion, kServerWrongVersion);
  }
  const QVariant format = election.scalar(
      QStringLiteral("select case when to_regclass('public.election') is null then null else "
                     "(select format from election) end"));
  if (format.isNull() || format.toInt() != kServerFormat) {
    throw NetworkError(NetworkError::Kind::WrongVersion, kServerWrongVersion);
  }
  // A negative count means the caller cannot tell, as with -1 from ownStored(). It goes as null,
  // and station_seen then keeps the number reported before: after 42, a null leaves 42. The
  // function locks the station's row, so of two computers claiming at once the second sees the
  // first one's claim and is refused.
  return election
      .scalar(QStringLiteral("select station_seen(?, ?::integer)"),
              {machine, stored < 0 ? QVariant() : QVariant(stored)})
      .toString();
}

ServerElection ReadServerElection(ServerConnection& election) {
  ServerElection out;
  ServerTransaction t(election);
  // Must come before the first query of the transaction, or PostgreSQL rejects it. The three reads
  // then share one snapshot, so the list, the run's state and the station counts belong to the
  // same moment.
  election.exec(QStringLiteral("set transaction isolation level repeatable read"));
  QSqlQuery e = election.query(QStringLiteral("select seats, run_open from election"));
  if (e.next()) {
    out.seats = e.value(0).toInt();
    out.runOpen = e.value(1).toBool();
  }
  QSqlQuery c =
      election.query(QStringLiteral("select id, name, write_in from candidates order by id"));
  while (c.next())
    out.candidates.push_back({c.value(0).toInt(), c.value(1).toString(), c.value(2).toBool()});
  // A station counts as connected when it was seen less than 10 seconds ago, so it has to repeat
  // its claim more often than that; seen 12 seconds ago, it shows as not connected. One never seen
  // gives false and an empty time. The ballot count leaves out withdrawn ballots, while reported
  // is the station's own figure, -1 if it never gave one; the two differ while ballots are still
  // unsent.
  QSqlQuery s = election.query(QStringLiteral(
      "select s.name, s.withdrawn, coalesce(s.last_seen > now() - interval '10 seconds', false), "
      "(select count(*) from ballots b where b.station = s.name and not exists "
      "(select 1 from withdrawals w where w.uid = b.uid)), coalesce(s.reported, -1), "
      "coalesce(to_char(s.last_seen, 'HH24:MI:SS'), '') from stations s order by s.name"));
  while (s.next()) {
    ServerStation st;
    st.name = s.value(0).toString();
    st.withdrawn = s.value(1).toBool();
    st.connected = s.value(2).toBool();
    st.ballots = s.value(3).toInt();
    st.reported = s.value(4).toInt();
    st.lastSeen = s.value(5).toString();
    out.stations.push_back(st);
  }
  t.commit();
  return out;
}

// Stores ballots and withdrawals in one transaction and returns how many rows of both kinds were
// new. The station field of the input is not sent.
int SendBallots(ServerConnection& election, const std::vector<ServerBallot>& ballots,
                const std::vector<ServerWithdrawal>& withdrawals) {
  if (ballots.empty() && withdrawals.empty()) return 0;
  QJsonArray b;
  for (const ServerBallot& x : ballots) {
    QJsonObject marks;
    for (auto it = x.marks.begin(); it != x.marks.end(); ++it) marks.insert(it.key(), it.value());
    b.append(QJsonObject{{QStringLiteral("uid"), x.uid},
                         {QStringLiteral("origin"), x.origin},
                         {QStringLiteral("stored_at"), x.storedAt},
                         {QStringLiteral("type"), x.type},
                         {QStringLiteral("marks"), marks}});
  }
  QJsonArray w;
  for (const ServerWithdrawal& x : withdrawals) {
    w.append(QJsonObject{{QStringLiteral("uid"), x.uid},
                         {QStringLiteral("withdrawn_at"), x.withdrawnAt}});
  }
  int added = 0;
  ServerTransaction t(election);
  // All rows go as one bound value; the station is the server's to say.
  if (!b.isEmpty()) {
    // The uid decides what is new: of 10 ballots sent after a lost reply, with 7 already stored, 3
    // are added and no error is raised. For a withdrawn station my_station() is null, so the
    // insert fails and nothing of this send is kept.
    QSqlQuery q = election.query(
        QStringLiteral(
            "insert into ballots (uid, station, origin, stored_at, type, marks) "
            "select x->>'uid', my_station(), x->>'origin', x->>'stored_at', x->>'type', x->'marks' "
            "from jsonb_array_elements(?::jsonb) x on conflict (uid) do nothing"),
        {QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact))});
    added += q.numRowsAffected();
  }
  if (!w.isEmpty()) {
    // A withdrawal of another station's ballot is filtered out here, since the insert policy would
    // otherwise raise an error and undo the whole send. One whose ballot is not on the server
    // passes. The ballots go in first, so this check sees those of the same send too.
    QSqlQuery q = election.query(
        QStringLiteral(
            "insert into withdrawals (uid, station, withdrawn_at) "
            "select x->>'uid', my_station(), x->>'withdrawn_at' "
            "from jsonb_array_elements(?::jsonb) x where not exists ("
            "select 1 from ballots b where b.uid = x->>'uid' and b.station <> my_station()) "
            "on conflict (uid) do nothing"),
        {QString::fromUtf8(QJsonDocument(w).toJson(QJsonDocument::Compact))});
    added += q.numRowsAffected();
  }
  t.commit();
  return added;
}

// Returns what was written from the given transaction id on, and in next the id to pass the
// following time. Rows can come twice, so the caller must skip uids it already has.
ServerChanges ReadServerChanges(ServerConnection& election, const QString& since) {
  ServerChanges out;
  // Transaction ids start above 0, so this reads everything. They travel as text because xid8 is
  // an unsigned 64-bit type of the server's own.
  const QString from = since.isEmpty() ? QStringLiteral("0") : since;
  ServerTransaction t(election);
  // Holds one snapshot for the whole read, so next describes just what the two queries below can
  // see. Under the default isolation each query would take a newer snapshot of its own.
  election.exec(QStringLiteral("set transaction isolation level repeatable read"));
  // Every transaction this snapshot does not see has an id at or above its
  // lowest one: reading from there next time misses nothing.
  out.next = election.scalar(QStringLiteral("select pg_snapshot_xmin(pg_current_snapshot())::text"))
                 .toString();
  // Suppose transaction 100 is still open while 103 has committed. This read returns the row of
  // 103, but next is 100; the following read starts there and finds the row of 100, with that of
  // 103 once more. Resuming at 104 would lose the row of 100.
  QSqlQuery b = election.query(
      QStringLiteral("select uid, station, origin, stored_at, type, marks::text from ballots "
                     "where tx >= ?::text::xid8 order by tx, uid"),
      {from});
  while (b.next()) {
    ServerBallot x;
    x.uid = b.value(0).toString();
    x.station = b.value(1).toString();
    x.origin = b.value(2).toString();
    x.storedAt = b.value(3).toString();
    x.type = b.value(4).toString();
    x.marks = MarksFromJson(b.value(5).toString());
    out.ballots.push_back(std::move(x));
  }
  // The station here is the one that made the withdrawal, which is the organiser's when a whole
  // station was withdrawn, not necessarily the one that counted the ballot.
  QSqlQuery w = election.query(QStringLiteral("select uid, station, withdrawn_at from withdrawals "
                                              "where tx >= ?::text::xid8 order by tx, uid"),
                               {from});
  while (w.next()) {
    out.withdrawals.push_back(
        {w.value(0).toString(), w.value(1).toString(), w.value(2).toString()});
  }
  t.commit();
  return out;
}

}  // namespace qm
