#!/usr/bin/env python3
"""Keys from a real X server into the real program.

Starts Xvfb with openbox, the program on an election of 300 candidates, and
types ballots with xdotool at a clerk's pace (0.1 s between keys): typed
numbers with "+", "-" and "*" from the main row (where + and * need Shift) and
from the keypad, several marks per ballot over several ballots; then holds F9
down with auto-repeat on. The ballots stored in qm.mdb must be exactly the ones
typed, and the held F9 must store one ballot.

usage: typing_x11.py <build dir>
Exits 77 (skipped) when Xvfb, xdotool or openbox is missing.
"""
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIP = 77
CANDIDATES = 300


def need_tools():
    missing = [t for t in ("Xvfb", "xdotool", "openbox", "xset") if not shutil.which(t)]
    if missing:
        print("SKIPPED: needs " + ", ".join(missing) + " (scripts/deps.sh installs them)")
        sys.exit(SKIP)


def start_x():
    # QM_X11_DISPLAY names a display to use (":32"); otherwise Xvfb picks a
    # free one.
    named = os.environ.get("QM_X11_DISPLAY")
    if named:
        xvfb = subprocess.Popen(["Xvfb", named, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        return xvfb, named
    r, w = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True)


# Each ballot: the keys typed, then what it stores as {candidate number: mark}.
BALLOTS = [
    ("1 plus 1 5 0 minus", {1: "O", 150: "X"}),
    ("3 0 0 plus 2 5 6 plus", {300: "O", 256: "O"}),
    ("2 5 7 minus 2 9 9 plus", {257: "X", 299: "O"}),
    ("3 0 0 plus 1 2 plus", {300: "O", 12: "O"}),
    ("1 2 plus 1 3 plus 1 4 plus 1 2 asterisk", {13: "O", 14: "O"}),
    ("7 KP_Add 8 KP_Add 9 KP_Subtract 8 KP_Multiply 2 0 0 KP_Add", {7: "O", 9: "X", 200: "O"}),
    ("4 plus 4 0 KP_Add 4 0 asterisk 4 plus 4 0 plus", {4: "O", 40: "O"}),
]
HELD = ("5 plus", {5: "O"})


def main():
    need_tools()
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "qiming-vote")
    folder = tempfile.mkdtemp(prefix="qm-x11-")
    procs = []
    try:
        db = os.path.join(folder, "qm.mdb")
        subprocess.run([os.path.join(build, "qm-makedb"), db], check=True,
                       stdout=subprocess.DEVNULL)
        con = sqlite3.connect(db)
        con.executemany("insert into abc(id,xm) values (?,?)",
                        [(i, "候选人%03d" % i) for i in range(1, CANDIDATES + 1)])
        con.commit()
        con.close()
        with open(os.path.join(folder, "qm.ini"), "w", encoding="utf-8") as f:
            f.write("[SYSTEM]\r\nBDY=5\r\nCheckall=0\r\n")

        xvfb, display = start_x()
        procs.append(xvfb)
        env = dict(os.environ, DISPLAY=display, QM_PROGRAM_DIR=folder, QT_QPA_PLATFORM="xcb")
        env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
        procs.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        time.sleep(1)
        subprocess.run(["xset", "r", "on"], env=env, check=True)
        app = subprocess.Popen([program], env=env)
        procs.append(app)
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                              "启明选举计票工具"], env=env, check=True, timeout=30,
                             capture_output=True, text=True).stdout.split()[0]
        xdotool(env, "windowactivate", "--sync", wid)
        time.sleep(0.5)
        xdotool(env, "key", "ctrl+s")
        time.sleep(2.5)  # the mark buttons come a second after the start

        for keys, _ in BALLOTS:
            xdotool(env, "key", "--delay", "100", *keys.split(), "F9")
        # F9 held with auto-repeat on stores one ballot.
        xdotool(env, "key", "--delay", "100", *HELD[0].split())
        xdotool(env, "keydown", "F9")
        time.sleep(1.5)
        xdotool(env, "keyup", "F9")
        time.sleep(1)

        con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
        cols = [r[1] for r in con.execute("pragma table_info(detail)")]
        rows = con.execute("select * from detail order by id").fetchall()
        con.close()
        failures = []
        expected = [b[1] for b in BALLOTS] + [HELD[1]]
        if len(rows) != len(expected):
            failures.append("%d ballots stored, %d typed" % (len(rows), len(expected)))
        for n, (row, want) in enumerate(zip(rows, expected), start=1):
            got = {}
            for name, value in zip(cols, row):
                if name.startswith("候选人") and value not in (None, " "):
                    got[int(name[3:])] = value
            if row[1] != "有效票" or got != want:
                failures.append("ballot %d: %s %s, typed %s" % (n, row[1], sorted(got.items()),
                                                                 sorted(want.items())))
        for f in failures:
            print("FAIL " + f)
        if not failures:
            print("all %d ballots stored as typed" % len(rows))
        return 1 if failures else 0
    finally:
        for p in reversed(procs):
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
