-- Networked counting on this server: run once as the superuser in the
-- database postgres (scripts/lan-server.sh does it; so do the tests).
-- The organiser's role creates the elections (one database each) and the
-- stations' logins, the latter only through the functions below, so that a
-- leaked organiser password never gives more than station logins.
do $$
begin
  if not exists (select from pg_roles where rolname = 'qm_users') then
    create role qm_users nologin;
  end if;
  if not exists (select from pg_roles where rolname = 'qm_organiser') then
    create role qm_organiser login createdb nocreaterole in role qm_users;
  end if;
end
$$;

create schema if not exists qiming authorization postgres;
revoke all on schema qiming from public;
grant usage on schema qiming to qm_organiser;

-- Creates a station's login (or gives an existing one the new password)
-- with the given SCRAM verifier, computed by the client so that the password
-- itself never appears in a statement. Only names of the stations' pattern
-- are accepted, and the login gets no right of its own.
create or replace function qiming.create_station_login(login name, verifier text) returns void
language plpgsql security definer set search_path = pg_catalog as $$
begin
  if login !~ '^qm_s_[0-9a-f]{32}$' then
    raise exception 'not a station login' using errcode = '22023';
  end if;
  if verifier is null or verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' then
    raise exception 'not a SCRAM-SHA-256 verifier' using errcode = '22023';
  end if;
  if exists (select from pg_roles where rolname = login) then
    execute format('alter role %I login password %L', login, verifier);
  else
    execute format('create role %I login noinherit nocreatedb nocreaterole password %L in role qm_users',
                   login, verifier);
  end if;
end
$$;

-- Lets a station's login in or shuts it out (a withdrawn station), ending
-- its open sessions too: the organiser may not signal other roles' sessions.
create or replace function qiming.set_station_login(login name, allowed boolean) returns void
language plpgsql security definer set search_path = pg_catalog as $$
begin
  if login !~ '^qm_s_[0-9a-f]{32}$' then
    raise exception 'not a station login' using errcode = '22023';
  end if;
  execute format('alter role %I %s', login, case when allowed then 'login' else 'nologin' end);
  if not allowed then
    perform pg_terminate_backend(pid) from pg_stat_activity where usename = login;
  end if;
end
$$;

revoke all on function qiming.create_station_login(name, text) from public;
revoke all on function qiming.set_station_login(name, boolean) from public;
grant execute on function qiming.create_station_login(name, text) to qm_organiser;
grant execute on function qiming.set_station_login(name, boolean) to qm_organiser;
