#!/bin/sh
# An election database in the program folder survives a rebuild and a
# re-install byte for byte; a fresh folder gets an empty database.
set -eu
BUILD="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home"
mkdir -p "$HOME"
PREFIX="$WORK/program folder"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
test -x "$PREFIX/qiming-vote"
test -f "$PREFIX/help/index.html"
test -f "$PREFIX/share/applications/qiming-vote.desktop"
test -f "$HOME/.local/share/applications/qiming-vote.desktop"
grep -q "Exec=\"$PREFIX/qiming-vote\"" "$PREFIX/share/applications/qiming-vote.desktop"
test "$(sqlite3 "$PREFIX/qm.mdb" "select name from sqlite_master")" = "abc"
# An election in progress: candidates and ballots.
sqlite3 "$PREFIX/qm.mdb" "insert into abc(id,xm) values(1,'甲'),(2,'乙');
  create table detail(id integer primary key autoincrement, 票类型 char(6), 甲 char(1), 乙 char(1));
  insert into detail(票类型,甲,乙) values('有效票','O','X'),('弃权票',null,null);"
before="$(sha256sum "$PREFIX/qm.mdb" | cut -d' ' -f1)"
cmake --build "$BUILD" --target qm-makedb qiming-vote >/dev/null
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
"$BUILD/qm-makedb" "$PREFIX/qm.mdb" >/dev/null
after="$(sha256sum "$PREFIX/qm.mdb" | cut -d' ' -f1)"
test "$before" = "$after"
echo "install keeps the election database: ok"

# A staged install (DESTDIR) writes everything under the stage, the desktop
# entry still naming the final folder, and nothing anywhere else: not into
# the final folder, not into the user's menu.
STAGE="$WORK/stage"
FINAL="$WORK/staged program folder"
export HOME="$WORK/home2"
mkdir -p "$HOME"
listing() { find "$WORK" -path "$STAGE" -prune -o -print | sort; }
files_before="$(listing)"
DESTDIR="$STAGE" cmake --install "$BUILD" --prefix "$FINAL" >/dev/null
if [ "$files_before" != "$(listing)" ]; then
  echo "staged install wrote outside DESTDIR:" >&2
  listing | grep -vxF "$files_before" >&2 || true
  exit 1
fi
test -x "$STAGE$FINAL/qiming-vote"
test "$(sqlite3 "$STAGE$FINAL/qm.mdb" "select name from sqlite_master")" = "abc"
grep -q "Exec=\"$FINAL/qiming-vote\"" "$STAGE$FINAL/share/applications/qiming-vote.desktop"
echo "staged install stays under DESTDIR: ok"
