#!/usr/bin/env python3
"""The template door, built against the installed kit alone, serving callers: the Linux door
through the installed stand-in board over a DOOR32.SYS with a real telnet client, and
HELLO.EXE under DOSBox on a PCBoard node made by the installed mknode, with a TCP caller on
the modem (answered as in the DOSBox suite). The caller must be asked for the colour and
greeted by first name; the board's log gets the door's line where there is one; the exit
codes are the doors' own.

Usage: kit_test.py <kit prefix> <template build dir> <dos tools dir> <work dir>.
Prints one "ok"/"FAIL" line per session and exits 1 when one failed."""
import json
import re
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "dos"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import door as dos_door  # noqa: E402
from e2e import Terminal  # noqa: E402

PREFIX, BUILD, TOOLS, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
BIN = os.path.join(PREFIX, "bin")
GREETING = b"Hello John! Blue is a fine colour."


class Failed(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failed(what)


def linux_door_on_a_door32_board():
    """The installed stand-in board writes a DOOR32.SYS with the installed mknode and hands
    the template door the caller's telnet connection; after the door the board's own line
    still reaches the caller."""
    node = os.path.join(WORK, "linux", "NODE1")
    os.makedirs(node)
    board = subprocess.Popen([os.path.join(BIN, "standin-board"), "--kind", "door32", "--node", node,
                              "--mknode", os.path.join(BIN, "mknode"), "--",
                              os.path.join(BUILD, "hello"), "-d", "door32.sys"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    caller = None
    try:
        first = board.stdout.readline().decode()
        port = re.search(r"127\.0\.0\.1:(\d+)", first)
        if not port:
            board.kill()
            raise Failed("the stand-in board said %r; its error stream %r" % (first, board.communicate()[1][-300:]))
        caller = Terminal.telnet(int(port.group(1)))
        caller.expect(b"What is your favourite colour")
        caller.send(b"Blue\r")
        caller.expect(GREETING)
        caller.expect(b"Back on the stand-in board")
        caller.send(b"k")
        out, err = board.communicate(timeout=30)
    finally:
        if caller:
            caller.close()
        if board.poll() is None:
            board.kill()
            board.wait()
    result = json.loads(out.decode().strip().splitlines()[-1])
    check(result["exit"] == 0, "the door's exit code %r; its error stream %r" % (result["exit"], err[-300:]))
    check(result["survived"] and result["key"] == "k" and result["flags_kept"],
          "the connection did not come back to the board as it went: %r" % result)
    check(board.returncode == 0, "the stand-in board's exit code %r" % board.returncode)
    left = sorted(os.listdir(node))
    check(not any(n.startswith("CALLER") for n in left), "a caller log on a board that keeps its own: %r" % left)


def dos_door_on_a_pcboard_node():
    """HELLO.EXE under DOSBox on a PCBoard node with a modem caller: the caller log of the
    node gets the door's line, DOS's state is as before the door."""
    board = os.path.join(WORK, "dos")
    dos_door.make_node(board, ["--remote", "57600"])

    def session(c):
        c.expect(b"What is your favourite colour")
        c.send(b"Blue\r")
        c.expect(GREETING)
        time.sleep(1)
        c.close()

    record, secs = dos_door.run_dos(board, session, program="HELLO.EXE")
    check(record.get("exit") == "0", "HELLO.EXE's exit: %r (DOSRUN record %r)" % (record.get("exit"), record))
    check(record.get("before") and record.get("before") == record.get("after"),
          "DOS's state: before %r, after %r" % (record.get("before"), record.get("after")))
    log = dos_door.read(board, "CALLER1") or b""
    check(b"Said which colour they like best" in log, "the caller log: %r" % log)
    return secs


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    # The DOSBox suite's runner, with the installed mknode making the node.
    dos_door.use(BIN, TOOLS, WORK)
    failed = 0
    for name, run in (("the Linux door serves a telnet caller through the stand-in board over DOOR32.SYS",
                       linux_door_on_a_door32_board),
                      ("HELLO.EXE serves a modem caller on a PCBoard node under DOSBox", dos_door_on_a_pcboard_node)):
        try:
            run()
            print("ok   " + name)
        except Exception as e:      # whatever went wrong is this session's failure, not the run's
            failed += 1
            print("FAIL %s\n     %s" % (name, str(e).replace("\n", "\n     ")))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
