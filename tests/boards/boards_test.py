#!/usr/bin/env python3
"""Doors on the boards that sysops run today: the stand-in board (tools/standin_board.py) takes a real
telnet client as its caller, writes DOOR32.SYS, DOOR.SYS or DORINFO1.DEF and starts the
wall of one-liners with the connection as an inherited descriptor; after every door end its
own line must reach the caller and a key come back. Usage: boards_test.py <bin dir>."""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from standin_board import DROP_NAMES, StandIn  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from e2e import Terminal, free_port, run_suite  # noqa: E402

BIN = sys.argv[1]
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ONELINER = os.path.abspath(os.path.join(BIN, "oneliner"))
MKNODE = os.path.abspath(os.path.join(BIN, "mknode"))
# The sysop's hang-up keys as the console's terminal sends them.
HANG_UP_KEYS = {"F2": b"\x1bOQ", "F8": b"\x1b[19~"}
BOARD_FILES_OF_PCBOARD = ("PCBOARD.SYS", "USERS.SYS", "PCBSTUFF.KBD", "CALLER1", "PCBOARD.DAT")


def check(cond, what):
    if not cond:
        raise AssertionError(what)


class Node:
    """A board directory (drive C:) with one node NODE1 made by mknode for a drop file."""

    def __init__(self, kind, *args):
        self.root = tempfile.mkdtemp(prefix="boards_e2e.")
        self.path = os.path.join(self.root, "NODE1")
        self.kind, self.args = kind, list(args)
        # The descriptor is the stand-in's to fill in; mknode writes the rest of the caller.
        out = subprocess.run([MKNODE, "--dropfile", kind, "--telnet", "999", *args, self.path],
                             capture_output=True, text=True)
        check(out.returncode == 0, "mknode failed: " + out.stderr)

    def files(self):
        got = {}
        for name in sorted(os.listdir(self.path)):
            with open(os.path.join(self.path, name), "rb") as f:
                got[name] = f.read()
        return got

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


# How each board names its drop file to the door: by its host path, as a board on Linux
# does, by a DOS path, by its directory.
DOOR_ARGS = {
    "door32": lambda node: ["-d", os.path.join(node.path, "door32.sys")],
    "doorsys": lambda node: ["-d", "C:\\NODE1\\DOOR.SYS"],
    "dorinfo": lambda node: ["-d", "C:\\NODE1"],
}


def call(node, door=None, drop=None, env=None, console=False, stdio=False):
    """The stand-in board on the node, with the wall of one-liners as its door, and the
    telnet client calling it. The stand-in writes the drop file again for its descriptor, for
    the caller the node was made for (or writes `drop`)."""
    e = {"DOS_DRIVE_C": node.root}
    e.update(env or {})
    board = StandIn(node.kind, node.path, door or [ONELINER, *DOOR_ARGS[node.kind](node)],
                    mknode=MKNODE, mknode_args=node.args, drop=drop, env=e, console=console, stdio=stdio).start()
    t = Terminal.telnet(board.port)
    t.more = lambda: "; the door's error stream %r" % board.err[-300:] if board.err else ""
    return board, t


def board_takes_the_caller_back(board, t, code):
    """The door is done: the board's own line reaches the caller, whose key (no Enter: the
    telnet client is still in character mode) comes back to the board."""
    t.expect(b"Back on the stand-in board")
    t.send(b"k")
    result = board.join(30)
    check(result["exit"] == code, "the door's exit code %r, not %d; error stream %r" % (result["exit"], code, board.err))
    check(result["survived"] and result["key"] == "k", "the connection did not survive the door: %r" % result)
    check(result["flags_kept"], "the door changed the connection's flags")
    t.expect(b"Thank you for calling")


def mknode_makes_nodes_for_drop_files():
    """Another board's drop file is left alone; a node mknode made is made again for another
    kind of board without the files of the first; options that do not fit are refused."""
    root = tempfile.mkdtemp(prefix="boards_mknode.")
    try:
        for name in ("DOOR.SYS", "dorinfo3.def", "door32.sys"):
            other = os.path.join(root, "OTHER_" + name.replace(".", "_"))
            os.mkdir(other)
            with open(os.path.join(other, name), "wb") as f:
                f.write(b"the board's own\r\n")
            out = subprocess.run([MKNODE, "--dropfile", "door32", other], capture_output=True, text=True)
            check(out.returncode == 1 and "another board's files" in out.stderr, "%s: mknode %r" % (name, out.stderr))
            check(os.listdir(other) == [name], "%s: mknode wrote into the board" % name)
        node = os.path.join(root, "NODE1")
        kinds = [(["--remote", "38400"], {"PCBOARD.DAT", "PCBOARD.SYS", "USERS.SYS", "PCBTEXT", "CALLER1"}),
                 (["--dropfile", "door32"], {"door32.sys"}), (["--dropfile", "dorinfo", "--dos", "C:\\N1"], {"DORINFO1.DEF"}),
                 (["--dropfile", "door32", "--dos", "C:\\N1"], {"DOOR32.SYS"}), (["--dropfile", "doorsys"], {"DOOR.SYS"}),
                 (["--local"], {"PCBOARD.DAT", "PCBOARD.SYS", "USERS.SYS", "PCBTEXT", "CALLER1"})]
        for args, files in kinds:
            out = subprocess.run([MKNODE, *args, node], capture_output=True, text=True)
            check(out.returncode == 0, "mknode %r: %s" % (args, out.stderr))
            left = set(os.listdir(node)) - {"WALL", "WALLG", "MKNODE.TXT"}
            # The caller log of the first PCBoard node stays: the node's history is not mknode's.
            check(left - {"CALLER1"} == files - {"CALLER1"} and files <= left, "after mknode %r: %r" % (args, sorted(left)))
        for args, what in ((["--dropfile", "dorinfo", "--kbd", "3"], "--kbd"), (["--telnet", "4"], "--telnet"),
                           (["--dropfile", "pcboard"], "usage")):
            out = subprocess.run([MKNODE, *args, os.path.join(root, "BAD")], capture_output=True, text=True)
            check(out.returncode == 2 and what in out.stderr and not os.path.exists(os.path.join(root, "BAD")),
                  "mknode %r: %d %r" % (args, out.returncode, out.stderr))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def the_stand_in_hands_a_child_the_connection():
    """The stand-in itself, with a trivial door: the descriptor it names is open in the child
    and is the caller's; for DOOR.SYS and DORINFO the child has DOS_COM1=fd:<n>,board."""
    child = ("import os,sys\n"
             "fd=int(sys.argv[1]); lines=open(sys.argv[2],'rb').read().split(b'\\r\\n')\n"
             "os.write(fd, b'child: fd=%d line1=%s line2=%s name=%s com1=%s\\r\\n' % (fd, lines[0], lines[1],"
             " lines[int(sys.argv[3]) - 1], os.environ.get('DOS_COM1','-').encode()))\n"
             "sys.exit(7)\n")
    for kind, stdio, name_line, shown in (("door32", False, 6, b"line1=2 line2=%d name=JANE ROE com1=-"),
                                          ("doorsys", False, 10, b"line1=COM1: line2=38400 name=JANE ROE com1=fd:%d,board"),
                                          ("dorinfo", False, 7, b"line1=The Wall BBS line2=SYSOP name=JANE com1=fd:%d,board"),
                                          ("doorsys", True, 10, b"line1=COM1: line2=38400 name=JANE ROE com1=fd:%d,board")):
        node = Node(kind, "--name", "jane roe")
        try:
            board, t = call(node, door=[sys.executable, "-c", child, "{fd}", "{drop}", str(name_line)], stdio=stdio)
            t.expect(b"child: ")
            t.expect(b"\r\n", 5)
            board.door_started.wait(5)
            # The descriptor the child wrote on is the stand-in's connection, under its own number.
            fd, got = re.search(rb"child: fd=(\d+) (.*?)\r\n", t.seen).groups()
            check(got == shown % int(fd) and (int(fd) == 0) == stdio, "%s: the child saw fd %s, %r" % (kind, fd, got))
            board_takes_the_caller_back(board, t, 7)
            t.close()
        finally:
            node.remove()


def the_stand_in_sees_a_door_that_breaks_the_line():
    """A door that shuts the connection down, or leaves it non-blocking, is caught."""
    children = {
        "shuts it down": "import os,sys,socket\n"
                         "socket.socket(fileno=int(sys.argv[1])).shutdown(socket.SHUT_RDWR)\n",
        "leaves it non-blocking": "import os,sys,fcntl\nfd=int(sys.argv[1])\n"
                                  "fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)\n",
    }
    for what, child in children.items():
        node = Node("door32")
        try:
            board, t = call(node, door=[sys.executable, "-c", child, "{fd}"])
            if what != "shuts it down":
                t.expect(b"Back on the stand-in board")
                t.send(b"k")
            result = board.join(30)
            if what == "shuts it down":
                check(not result["survived"], "a door that shut the line down went unseen: %r" % result)
            else:
                check(not result["flags_kept"], "a door that changed the flags went unseen: %r" % result)
            t.close()
        finally:
            node.remove()


def the_stand_in_as_a_program():
    """The stand-in board installed as a program of its own (standin-board with mknode next
    to it, started from another directory): it waits on the port given, serves a telnet caller
    through the wall and reports the call; wrong arguments are named with exit code 2."""
    tools = tempfile.mkdtemp(prefix="boards_prog.")
    try:
        program = os.path.join(tools, "standin-board")
        shutil.copy(os.path.join(ROOT, "tools", "standin_board.py"), program)
        os.symlink(MKNODE, os.path.join(tools, "mknode"))
        port = free_port()
        node = os.path.join(tools, "NODE1")
        board = subprocess.Popen([program, "--kind", "door32", "--node", node, "--port", str(port),
                                  "--mknode-arg", "--name", "--mknode-arg", "jane roe", "--", ONELINER, "-d", "door32.sys"],
                                 cwd="/", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 env={k: v for k, v in os.environ.items() if not k.startswith("DOS_")})
        try:
            first = board.stdout.readline().decode()
            check(("127.0.0.1:%d " % port) in first, "the stand-in does not wait on port %d: %r" % (port, first))
            t = Terminal.telnet(port)
            try:
                t.expect(b"Hello Jane!")
                t.expect(b"(Y/N)")
                t.send(b"n\r")
                t.expect(b"Back on the stand-in board")
                t.send(b"k")
                t.expect(b"Thank you for calling")
                out, err = board.communicate(timeout=30)
            finally:
                t.close()
            result = json.loads(out.decode().strip().splitlines()[-1])
            check(board.returncode == 0 and result["exit"] == 0 and result["survived"] and result["key"] == "k",
                  "the stand-in's call: exit %r, %r, error stream %r" % (board.returncode, result, err[-300:]))
        finally:
            if board.poll() is None:
                board.kill()
                board.wait()
        door = ["--", ONELINER]
        # A port another program holds, then arguments that are wrong.
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        holder.listen(1)
        taken = holder.getsockname()[1]
        try:
            for args, code, what in (
                    (["--kind", "door32", "--node", node, "--port", str(taken), *door], 1, "cannot listen on 127.0.0.1:%d" % taken),
                    (["--kind", "door32", "--node", node, "--port", "0", *door], 2, "the port is not a number from 1 to 65535: 0"),
                    (["--kind", "door32", "--node", node, "--port", "65536", *door], 2, "from 1 to 65535: 65536"),
                    (["--kind", "door32", "--node", node, "--port", "x1", *door], 2, "from 1 to 65535: x1"),
                    (["--kind", "door32", "--node", node, "--port"], 2, "--port needs a value"),
                    (["--kind", "pcboard", "--node", node, *door], 2, "--kind must be door32, doorsys or dorinfo"),
                    (["--kind", "door32", "--node", node], 2, "no door to run"),
                    (["--kind", "door32", "--node", node, "--bogus", "1", *door], 2, "unknown option --bogus")):
                out = subprocess.run([program, *args], capture_output=True, text=True, timeout=30)
                check(out.returncode == code and what in out.stderr and out.stdout == "",
                      "standin-board %r: %d %r" % (args, out.returncode, out.stderr))
        finally:
            holder.close()
    finally:
        shutil.rmtree(tools, ignore_errors=True)


def the_wall_over_each_drop_file():
    for kind in ("door32", "doorsys", "dorinfo"):
        node = Node(kind, "--name", "jane roe")
        try:
            board, t = call(node)
            t.expect(b"T H E   W A L L")          # the ANSI variant WALLG, macros done
            t.expect(b"Hello Jane!")
            t.expect(b"(Y/N)")
            t.send(b"y\r")
            t.expect(b"Your line")
            t.send(b"Hello from %s\r" % kind.encode())
            t.expect(b"Your line is on the wall")
            board_takes_the_caller_back(board, t, 0)
            t.close()
            wall = node.read("ONELINER.DAT").decode("latin1")
            check(wall.endswith(" JANE ROE: Hello from %s\r\n" % kind) and wall.count("\r\n") == 1,
                  "%s: the wall %r" % (kind, wall))
            written = [f for f in BOARD_FILES_OF_PCBOARD if os.path.exists(os.path.join(node.path, f))]
            check(not written, "%s: the door wrote a PCBoard's files: %r" % (kind, written))
            check(b"SECRET" not in t.seen, "%s: the caller saw the password" % kind)
        except AssertionError as e:
            raise AssertionError("%s: %s" % (kind, e))
        finally:
            node.remove()


def the_wall_on_standard_input_and_output():
    """A board that hands the door the connection as its standard input and output
    (DOS_COM1=fd:0,board), with a DOOR.SYS."""
    node = Node("doorsys", "--name", "jane roe")
    try:
        board, t = call(node, stdio=True)
        t.expect(b"Hello Jane!")
        t.expect(b"(Y/N)")
        t.send(b"y\r")
        t.expect(b"Your line")
        t.send(b"over standard input\r")
        t.expect(b"Your line is on the wall")
        board_takes_the_caller_back(board, t, 0)
        t.close()
        wall = node.read("ONELINER.DAT").decode("latin1")
        check(wall.endswith(" JANE ROE: over standard input\r\n"), "the wall %r" % wall)
    finally:
        node.remove()


def a_caller_who_hangs_up_in_the_door():
    node = Node("door32")
    try:
        board, t = call(node)
        t.expect(b"(Y/N)")
        t.send(b"Y\r")
        t.expect(b"Your line")
        t.send(b"half a li")
        time.sleep(0.3)
        t.close()                                  # the caller hangs up mid-line
        result = board.join(30)
        check(result["exit"] == 0, "exit code %r; error stream %r" % (result["exit"], board.err))
        check(b"ONELINER ended: carrier lost\n" in board.err, "error stream: %r" % board.err)
        check(not result["survived"], "the board still had a caller who hung up: %r" % result)
        check(not os.path.exists(os.path.join(node.path, "ONELINER.DAT")), "half a line reached the wall")
    finally:
        node.remove()


def the_drop_files_time_ends_the_door_on_time():
    """One minute left in the drop file, on the real clock: the door ends after about a
    minute (not at its own 15), and the caller is the board's again."""
    node = Node("dorinfo", "--minutes", "1")
    try:
        started = time.time()
        board, t = call(node)
        t.expect(b"(Y/N)")
        t.expect(b"Back on the stand-in board", 120)
        took = time.time() - started
        board_takes_the_caller_back(board, t, 0)
        t.close()
        check(50 <= took <= 90, "the door ended after %.0f s for one minute left" % took)
        check(b"ONELINER ended: the caller's time is up\n" in board.err, "error stream: %r" % board.err)
        check(not os.path.exists(os.path.join(node.path, "PCBSTUFF.KBD")), "PCBSTUFF.KBD for a board that reads none")
    finally:
        node.remove()


def inactivity_ends_the_door():
    node = Node("doorsys", "--minutes", "60")
    try:
        # The virtual clock runs through every wait at once: the limit comes at the first key wait.
        board, t = call(node, env={"DOS_CLOCK": "virtual:600000"})
        board_takes_the_caller_back(board, t, 0)
        t.close()
        check(b"ONELINER ended: the caller was inactive too long\n" in board.err, "error stream: %r" % board.err)
    finally:
        node.remove()


def the_sysops_hang_up_keys_hand_the_caller_back():
    for name, key in HANG_UP_KEYS.items():
        node = Node("door32")
        console = None
        try:
            board, t = call(node, console=True)
            t.expect(b"(Y/N)")
            check(board.door_started.wait(5) and board.console_fd is not None, "no sysop console")
            console = Terminal(board.console_fd)
            console.drain_in_background()
            console.send(key)
            board_takes_the_caller_back(board, t, 0)
            t.close()
            check(not os.path.exists(os.path.join(node.path, "ONELINER.DAT")), "a line reached the wall")
        except (AssertionError, RuntimeError, TimeoutError) as e:
            raise AssertionError("%s: %s" % (name, e))
        finally:
            if console:
                console.close()
            node.remove()


def lines_of(node):
    """The node's drop file as lines, its descriptor left for the stand-in to fill in."""
    lines = node.read(DROP_NAMES[node.kind]).split(b"\r\n")[:-1]
    if node.kind == "door32":
        lines[1] = b"{fd}"
    return lines


def crlf(lines):
    return b"".join(l + b"\r\n" for l in lines)


def set_line(n, text):
    def change(lines):
        lines[n - 1] = text
        return crlf(lines)
    return change


# Drop files a door must refuse: exit code 99, one line naming the file and the line, before
# the caller is served, nothing written, and the caller left to the board.
MALFORMED = [
    ("door32", "missing lines", lambda l: crlf(l[:8]), rb"DOOR32\.SYS line 9: "),
    ("door32", "letters in a number", set_line(9, b"thirty"), rb"DOOR32\.SYS line 9: minutes left is not a number$"),
    ("door32", "a handle that is not open", set_line(2, b"250"), rb"DOOR32\.SYS line 2: "),
    ("door32", "a 0-byte file", lambda l: b"", rb"DOOR32\.SYS line 1: "),
    ("door32", "CR-only lines", lambda l: b"".join(x + b"\r" for x in l), rb"DOOR32\.SYS line \d+: "),
    ("door32", "a 10 KB line", set_line(6, b"J" * 10240), rb"DOOR32\.SYS line 6: "),
    ("doorsys", "missing lines", lambda l: crlf(l[:12]), rb"DOOR\.SYS line 1[3-9]: "),
    ("doorsys", "letters in a number", set_line(15, b"high"), rb"DOOR\.SYS line 15: "),
    ("doorsys", "a 0-byte file", lambda l: b"", rb"DOOR\.SYS line 1: "),
    ("doorsys", "a 10 KB line", set_line(10, b"J" * 10240), rb"DOOR\.SYS line 10: "),
    ("dorinfo", "missing lines", lambda l: crlf(l[:11]), rb"DORINFO1\.DEF line 12: "),
    ("dorinfo", "letters in a number", set_line(12, b"lots"), rb"DORINFO1\.DEF line 12: "),
    ("dorinfo", "CR-only lines", lambda l: b"".join(x + b"\r" for x in l), rb"DORINFO1\.DEF line \d+: "),
    ("dorinfo", "a 10 KB line", set_line(7, b"J" * 10240), rb"DORINFO1\.DEF line 7: "),
]


def malformed_drop_files_end_with_99():
    bad = []
    for kind, what, make, message in MALFORMED:
        node = Node(kind)
        try:
            drop = make(lines_of(node))
            before = node.files()
            board, t = call(node, drop=drop)
            board_takes_the_caller_back(board, t, 99)
            t.close()
            err_lines = board.err.decode("latin1").splitlines()
            check(any(re.match(message.decode(), l) for l in err_lines),
                  "no line %r on the error stream: %r" % (message, board.err[:300]))
            check(b"WALL" not in t.seen and b"(Y/N)" not in t.seen, "the caller was served")
            after = node.files()
            before[DROP_NAMES[kind]] = after.get(DROP_NAMES[kind])     # the stand-in wrote it; the door must not touch it
            check(after == before, "the door wrote in the node: %r" % sorted(set(after) ^ set(before)))
        except (AssertionError, RuntimeError, TimeoutError) as e:
            bad.append("%s, %s: %s" % (kind, what, e))
        finally:
            node.remove()
    check(not bad, "\n     ".join([""] + bad))


TESTS = [mknode_makes_nodes_for_drop_files, the_stand_in_hands_a_child_the_connection, the_stand_in_sees_a_door_that_breaks_the_line,
         the_stand_in_as_a_program, the_wall_over_each_drop_file, the_wall_on_standard_input_and_output, a_caller_who_hangs_up_in_the_door, inactivity_ends_the_door,
         the_sysops_hang_up_keys_hand_the_caller_back, malformed_drop_files_end_with_99,
         the_drop_files_time_ends_the_door_on_time]


run_suite("board tests", TESTS, "BOARD_TESTS", errors=(AssertionError, RuntimeError, TimeoutError))
