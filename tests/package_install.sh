#!/bin/sh
# The Debian package on a real system: the launcher gives a user a program
# folder with an empty election database and runs the program from it; a
# reinstall and a removal of the package leave the user's election byte for
# byte as it was; a second user gets a folder of their own.
# It installs and removes the package on this machine, so it needs root or
# passwordless sudo and is skipped without; it is also skipped where the
# package is already installed, which it would replace. Usage:
#   tests/package_install.sh [package.deb]   (default: build it)
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO="sudo -n"
else
  echo "package test skipped: needs root or passwordless sudo"
  exit 0
fi
installed() { dpkg-query -W -f='${Status}' qiming-vote 2>/dev/null | grep -q "ok installed"; }
if installed; then
  echo "package test skipped: qiming-vote is already installed on this machine"
  exit 0
fi
deb="$(realpath "${1:-$(./scripts/package.sh)}")"

WORK="$(mktemp -d)"
chmod 755 "$WORK"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if installed; then $SUDO dpkg -r qiming-vote >/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}
apt_install() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" >/dev/null
}

# Users run the program: as root the test runs it as nobody, which also
# shows that no step of the launcher needs to write into the package.
AS_USER=""
if [ -z "$SUDO" ] && [ "$(id -u)" = 0 ]; then
  AS_USER="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
make_home() {
  mkdir -p "$1"
  if [ -n "$AS_USER" ]; then chown 65534:65534 "$1"; fi
}
# Starts the launcher with the given HOME and waits until the program runs
# from the user's folder with that folder's database open; then ends it (the
# program asks before closing, so it is killed).
start_once() {
  home="$1"
  dir="$home/QimingVote"
  # No function here: $! must be the program the launcher becomes.
  $AS_USER env -u QM_PROGRAM_DIR HOME="$home" QT_QPA_PLATFORM=offscreen qiming-vote \
    >"$WORK/launcher.log" 2>&1 &
  pid=$!
  i=0
  until [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/lib/qiming-vote/qiming-vote ] &&
      ls -l "/proc/$pid/fd" 2>/dev/null | grep -q -- "-> $dir/qm.mdb\$"; do
    i=$((i + 1))
    if [ "$i" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
      cat "$WORK/launcher.log" >&2
      fail "the program did not start from $dir with its qm.mdb open"
    fi
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

apt_install "$deb"
installed || fail "the package did not install"
# Nothing the package installs is writable by users.
dpkg -L qiming-vote | while read -r f; do
  if [ -e "$f" ] && [ -n "$(find "$f" -maxdepth 0 \( ! -user root -o -perm /022 \))" ]; then
    fail "$f is writable by users"
  fi
done
grep -qx "Exec=qiming-vote" /usr/share/applications/qiming-vote.desktop ||
  fail "the menu entry does not start the launcher"

USER1="$WORK/user one"
make_home "$USER1"
start_once "$USER1"
DIR1="$USER1/QimingVote"
# The program gives the file its station identity when it first opens it;
# the election itself is empty: no candidates, no ballot table.
test "$(sqlite3 "$DIR1/qm.mdb" "select count(*) from abc")" = 0 &&
  test "$(sqlite3 "$DIR1/qm.mdb" "select count(*) from sqlite_master where name = 'detail'")" = 0 ||
  fail "no empty election database in the new program folder"
test -f "$DIR1/help/index.html" || fail "the manual is not reachable from the program folder"

# An election in progress: candidates and ballots.
sqlite3 "$DIR1/qm.mdb" "insert into abc(id,xm) values(1,'甲'),(2,'乙');
  create table detail(id integer primary key autoincrement, 票类型 char(6), 甲 char(1), 乙 char(1));
  insert into detail(票类型,甲,乙) values('有效票','O','X'),('弃权票',null,null);"
# The program gives ballots stored by other means their identities the first
# time it opens the file; from then on the election is what is compared.
start_once "$USER1"
test "$(sqlite3 "$DIR1/qm.mdb" "select count(*) from detail")" = 2 || fail "ballots lost at the first start"
election="$(sha256sum "$DIR1/qm.mdb" | cut -d' ' -f1)"
same_election() {
  test "$(sha256sum "$DIR1/qm.mdb" | cut -d' ' -f1)" = "$election" ||
    fail "$1 changed the election database"
}

apt_install --reinstall "$deb"
same_election "reinstalling the package"
start_once "$USER1"
same_election "starting the reinstalled program"
test "$(sqlite3 "$DIR1/qm.mdb" "select count(*) from detail")" = 2 || fail "ballots lost"

USER2="$WORK/user two"
make_home "$USER2"
start_once "$USER2"
test "$(sqlite3 "$USER2/QimingVote/qm.mdb" "select count(*) from abc")" = 0 ||
  fail "the second user does not start with an empty election"
same_election "a second user's start"

$SUDO dpkg -r qiming-vote >/dev/null
! installed || fail "the package was not removed"
test ! -e /usr/bin/qiming-vote || fail "the launcher is left after removal"
same_election "removing the package"
test -f "$DIR1/qm.mdb" || fail "removing the package emptied the program folder"
echo "package install, reinstall and removal keep the user's election: ok"
