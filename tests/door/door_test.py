#!/usr/bin/env python3
"""The wall of one-liners end to end: nodes made by mknode, the door on the virtual PC,
callers through a real telnet client, the sysop console in a pseudo-terminal, and raw
connections for the load test. Usage: door_test.py <bin dir>."""
import os
import pty
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from e2e import Terminal, free_port, run_suite  # noqa: E402

BIN = sys.argv[1]
ONELINER = os.path.abspath(os.path.join(BIN, "oneliner"))
MKNODE = os.path.abspath(os.path.join(BIN, "mknode"))
PASSWORD = "SECRET"          # mknode's sample password: it must never be shown or logged


def check(cond, what):
    if not cond:
        raise AssertionError(what)


class Board:
    """A directory that is drive C: for every node in it; nodes are subdirectories."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="door_e2e.")

    def node(self, name, *args):
        path = os.path.join(self.root, name)
        out = subprocess.run([MKNODE, *args, path], capture_output=True, text=True)
        check(out.returncode == 0, "mknode failed: " + out.stderr)
        check(PASSWORD not in out.stdout + out.stderr, "mknode printed the password")
        return path

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Door:
    """oneliner run in a node directory, its stderr gathered by a thread."""

    def __init__(self, board, node, args=(), env=None, port=None, raw=False, console=False, pass_fds=()):
        self.port = port
        e = dict(os.environ)
        for k in list(e):
            if k.startswith("DOS_") or k.startswith("PCB"):
                del e[k]
        e["DOS_DRIVE_C"] = board.root
        if port is not None:
            e["DOS_COM1"] = ("tcp:" if raw else "telnet:") + "127.0.0.1:%d" % port
        e.update(env or {})
        self.err = b""
        self.started = time.time()
        if console:
            e["DOS_CONSOLE"] = "1"
            e["TERM"] = "xterm"
            self.pid, self.fd = pty.fork()
            if self.pid == 0:
                os.chdir(node)
                os.execve(ONELINER, [ONELINER, *args], e)
            self.proc = None
            return
        self.proc = subprocess.Popen([ONELINER, *args], cwd=node, env=e, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=pass_fds)
        self.out = b""
        threading.Thread(target=self._gather, args=(self.proc.stderr, "err"), daemon=True).start()
        threading.Thread(target=self._gather, args=(self.proc.stdout, "out"), daemon=True).start()

    def _gather(self, pipe, name):
        for chunk in iter(lambda: pipe.read1(4096), b""):
            setattr(self, name, getattr(self, name) + chunk)

    def wait_listening(self, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            if b"waiting for a caller" in self.err:
                return
            check(self.proc.poll() is None, "the door ended before it listened: %r" % self.err)
            time.sleep(0.01)
        raise AssertionError("the door did not listen: %r" % self.err)

    def error_stream_has(self, text, timeout=3):
        """Whether the door's error stream holds `text` (its last bytes may still be on the way)."""
        end = time.time() + timeout
        while text not in self.err and time.time() < end:
            time.sleep(0.01)
        return text in self.err

    def wait(self, timeout=30):
        if self.proc is None:
            end = time.time() + timeout
            while time.time() < end:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    return os.waitstatus_to_exitcode(status)
                time.sleep(0.05)
            os.kill(self.pid, signal.SIGKILL)
            raise AssertionError("the door did not end")
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("the door did not end: %r" % self.err)


def pcboard_sys(data):
    check(len(data) == 144, "PCBOARD.SYS holds %d bytes" % len(data))
    return {
        "display": data[0:2], "graphics": data[11:12], "connect": data[18:23],
        "first": data[25:40], "password": data[40:52], "full": data[84:109],
        "minutes": struct.unpack_from("<h", data, 109)[0],
    }


def caller_log_lines(data):
    check(len(data) % 64 == 0, "caller log of %d bytes is not in 64-byte lines" % len(data))
    lines = [data[i:i + 64] for i in range(0, len(data), 64)]
    for line in lines:
        check(line.endswith(b"\r\n"), "caller log line without its line end: %r" % line)
    return [l[:62].decode("latin1").strip() for l in lines]


def remote_caller_adds_a_line():
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400", "--name", "jane roe")
        users_before = b.read("NODE1", "USERS.SYS")
        port = free_port()
        d = Door(b, node, port=port)
        d.wait_listening()
        t = Terminal.telnet(port)
        t.expect(b"T H E   W A L L")              # the ANSI variant WALLG, macros done
        t.expect(b"Hello Jane!")
        t.expect(b"nothing yet")
        t.expect(b"(Y/N)")
        t.send(b"y\r")
        t.expect(b"Your line")
        t.send(b"Hello from a real telnet client\r")
        t.expect(b"Your line is on the wall")
        check(d.wait() == 0, "exit code")
        t.drain(1)
        t.close()
        wall = b.read("NODE1", "ONELINER.DAT")
        lines = wall.decode("latin1").split("\r\n")
        check(len(lines) == 2 and lines[1] == "", "wall: %r" % wall)
        check(lines[0].endswith(" JANE ROE: Hello from a real telnet client") and lines[0][2] == "-",
              "wall line: %r" % lines[0])
        log = caller_log_lines(b.read("NODE1", "CALLER1"))
        check(any("Opened the wall" in l for l in log) and any("Added a line to the wall" in l for l in log),
              "caller log: %r" % log)
        sys_rec = pcboard_sys(b.read("NODE1", "PCBOARD.SYS"))
        check(sys_rec["connect"] == b"38400", "connect rate %r" % sys_rec["connect"])
        check(sys_rec["password"] == b"SECRET      ", "the password comes back for the board")
        check(sys_rec["full"] == b"JANE ROE".ljust(25), "full name %r" % sys_rec["full"])
        check(28 <= sys_rec["minutes"] <= 30, "minutes left %d" % sys_rec["minutes"])
        users_after = b.read("NODE1", "USERS.SYS")
        check(users_after[:39] == users_before[:39] and users_after[39] == 1
              and users_after[40:] == users_before[40:], "USERS.SYS changed beyond byte 39")
        check(not os.path.exists(b.path("NODE1", "PCBSTUFF.KBD")), "a caller who stayed was logged off")
        for shown in (t.seen, d.err, d.out, b"".join(l.encode() for l in log)):
            check(PASSWORD.encode() not in shown, "the password was shown or logged")
    finally:
        b.remove()


def local_caller_on_the_console():
    b = Board()
    try:
        node = b.node("NODE1", "--local", "--graphics", "N")
        d = Door(b, node, console=True)
        t = Terminal(d.fd, d.pid)
        # The console draws the screen word by word; the plain variant WALL for a caller
        # without graphics.
        t.expect(b"WALL")
        t.expect(b"Callers")
        t.expect(b"(Y/N)")
        t.type(b"Y\r")
        t.expect(b"Your")
        t.type(b"typed on the sysop's keyboard\r")
        t.expect(b"Thank")
        check(d.wait() == 0, "exit code")
        wall = b.read("NODE1", "ONELINER.DAT").decode("latin1")
        check(wall.endswith(" JOHN DOE: typed on the sysop's keyboard\r\n"), "wall: %r" % wall)
        check(PASSWORD.encode() not in t.seen, "the password was shown")
    finally:
        b.remove()


def sysop_pastes_a_chat_line():
    """The sysop console in tmux, a terminal of 24 rows: the status lines stay at its
    bottom; a 200-character line pasted into the chat arrives whole, and the door goes on."""
    b = Board()
    sock = "door-%d" % os.getpid()
    e = {k: v for k, v in os.environ.items() if not (k.startswith("DOS_") or k.startswith("PCB"))}
    e.update(DOS_DRIVE_C=b.root, DOS_CONSOLE="1", TERM="xterm")

    def tmux(*args):
        return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", *args], env=e,
                              capture_output=True, text=True).stdout

    def wait_screen(text, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            shown = tmux("capture-pane", "-p", "-t", "door")
            if text in shown:
                return shown
            time.sleep(0.1)
        raise AssertionError("never saw %r; the screen: %s" % (text, shown))

    try:
        node = b.node("NODE1", "--local", "--graphics", "N")
        tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "24",
             "cd '%s' && '%s'; echo DOOR-EXIT=$?; sleep 60" % (node, ONELINER))
        rows = wait_screen("(Y/N)").split("\n")
        check("(Local) JOHN DOE" in rows[22] and "Sec(" in rows[23],
              "the status lines are not the terminal's last rows: %r" % rows[21:])
        tmux("send-keys", "-t", "door", "F10")
        wait_screen("Chat mode")
        text = ""
        while len(text) < 200:
            text += "pasted%d " % len(text)
        text = text[:200].rstrip() + "!"
        fd, paste = tempfile.mkstemp(prefix="door_paste.")
        os.write(fd, text.encode())
        os.close(fd)
        tmux("load-buffer", paste)
        os.unlink(paste)
        tmux("paste-buffer", "-t", "door")
        tmux("send-keys", "-t", "door", "Enter")
        shown = wait_screen(text[-8:])
        # The chat wraps at the margin where a space was: the rows joined by spaces are the paste.
        chat = shown.split("Chat mode, press ESC to end.")[-1].split("\n")
        joined = " ".join(r.rstrip() for r in chat if r.strip())
        check(text in joined, "the pasted line did not arrive whole: %r" % joined)
        tmux("send-keys", "-t", "door", "Escape")
        time.sleep(0.5)
        tmux("send-keys", "-t", "door", "Y", "Enter")
        wait_screen("Your")
        tmux("send-keys", "-t", "door", "-l", "after the chat")
        tmux("send-keys", "-t", "door", "Enter")
        shown = wait_screen("DOOR-EXIT=")
        check("DOOR-EXIT=0" in shown, "exit: %s" % shown)
        check("25 rows show everything" in shown, "no word on the short terminal: %s" % shown)
        wall = b.read("NODE1", "ONELINER.DAT").decode("latin1")
        check(wall.endswith(" JOHN DOE: after the chat\r\n"), "wall: %r" % wall)
    finally:
        tmux("kill-server")
        b.remove()


def limit_ends_the_door(mknode_args, text, reason):
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400", *mknode_args)
        port = free_port()
        # The virtual clock runs through every wait at once: the limit comes at the first key wait.
        d = Door(b, node, port=port, env={"DOS_CLOCK": "virtual:600000"})
        d.wait_listening()
        t = Terminal.telnet(port)
        t.expect(text)
        check(d.wait() == 0, "exit code")
        check(d.error_stream_has(b"ONELINER ended: " + reason + b"\n"), "error stream: %r" % d.err)
        t.drain(1)
        t.close()
        check(b.read("NODE1", "PCBSTUFF.KBD") == b"\r\n\r\nG\r\n", "PCBSTUFF.KBD")
        log = caller_log_lines(b.read("NODE1", "CALLER1"))
        check(any(text.decode() in l for l in log), "caller log: %r" % log)
        check(not os.path.exists(b.path("NODE1", "ONELINER.DAT")), "a line was added")
    finally:
        b.remove()


def time_limit_ends_the_door():
    limit_ends_the_door(("--minutes", "1", "--kbd", "5"), b"Time limit reached", b"the caller's time is up")


def inactivity_ends_the_door():
    limit_ends_the_door(("--minutes", "30", "--kbd", "1"), b"Keyboard time limit exceeded",
                        b"the caller was inactive too long")


def carrier_lost_in_the_line_editor():
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400")
        port = free_port()
        d = Door(b, node, port=port)
        d.wait_listening()
        t = Terminal.telnet(port)
        t.expect(b"(Y/N)")
        t.send(b"Y\r")
        t.expect(b"Your line")
        t.send(b"half a li")
        time.sleep(0.3)
        t.close()                                    # the caller hangs up mid-line
        check(d.wait(20) == 0, "exit code")
        check(d.error_stream_has(b"ONELINER ended: carrier lost\n"), "error stream: %r" % d.err)
        check(not os.path.exists(b.path("NODE1", "ONELINER.DAT")), "half a line reached the wall")
        check(os.path.exists(b.path("NODE1", "PCBOARD.SYS")), "PCBOARD.SYS")
    finally:
        b.remove()


def a_caller_who_never_reads():
    """A caller whose connection takes nothing: once the line has been blocked for the flow
    time-out the caller is gone, as after a lost carrier, instead of holding the door to its
    time limit with a flushed ring and a log line every minute. The caller's end is a socket
    pair with small buffers, so that the line fills at once whatever the host's TCP tuning."""
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400", "--minutes", "30")
        wall = b"".join(b"line %06d of a wall that its caller never reads\r\n" % i for i in range(8000))
        for name in ("WALL", "WALLG"):
            with open(b.path("NODE1", name), "wb") as f:
                f.write(wall)
        door_end, caller = socket.socketpair()
        door_end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
        caller.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        fd = door_end.fileno()
        d = Door(b, node, env={"DOS_COM1": "fd:%d" % fd, "DOS_CLOCK": "virtual"}, pass_fds=(fd,))
        door_end.close()
        try:
            check(d.wait(60) == 0, "exit code")
        finally:
            caller.close()                        # never read
        check(d.error_stream_has(b"ONELINER ended: flow timeout: the caller's line took nothing for a minute\n"),
              "error stream: %r" % d.err)
        log = caller_log_lines(b.read("NODE1", "CALLER1"))
        check(log.count("FLOW TIMEOUT") == 1, "caller log: %r" % log)
        check(not any("Time limit" in l for l in log), "the door waited for its time limit: %r" % log)
        check(b.read("NODE1", "PCBSTUFF.KBD") == b"\r\n\r\nG\r\n", "PCBSTUFF.KBD")
        pcboard_sys(b.read("NODE1", "PCBOARD.SYS"))
    finally:
        b.remove()


def stop_signal_in_the_line_editor(console):
    """A board's service manager stops the door in the middle of a visit: it ends as the
    sysop's hang-up key ends it, the caller logged off and PCBOARD.SYS written back."""
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400")
        stale = 946684800                             # PCBOARD.SYS as from long ago
        os.utime(b.path("NODE1", "PCBOARD.SYS"), (stale, stale))
        before = b.read("NODE1", "PCBOARD.SYS")
        port = free_port()
        d = Door(b, node, port=port, console=console)
        if console:
            Terminal(d.fd, d.pid).expect(b"waiting for a caller")
        else:
            d.wait_listening()
        t = Terminal.telnet(port)
        t.expect(b"(Y/N)")
        t.send(b"Y\r")
        t.expect(b"Your line")
        t.send(b"half a li")
        time.sleep(0.3)
        stopped = time.time()
        os.kill(d.pid if console else d.proc.pid, signal.SIGTERM)
        check(d.wait(20) == 0, "exit code")
        check(console or d.error_stream_has(b"ONELINER ended: stopped by a signal\n"), "error stream: %r" % d.err)
        # The hang-up's own waits (the modem delay around DTR) take a few seconds.
        check(time.time() - stopped < 8, "the end took %.1f s" % (time.time() - stopped))
        t.drain(2)
        t.close()
        check(b"Connection closed" in t.seen, "the caller's line stayed up: %r" % t.seen[-200:])
        check(b.read("NODE1", "PCBSTUFF.KBD") == b"\r\n\r\nG\r\n", "the caller was not logged off")
        check(os.stat(b.path("NODE1", "PCBOARD.SYS")).st_mtime > stale, "PCBOARD.SYS was not written back")
        after = pcboard_sys(b.read("NODE1", "PCBOARD.SYS"))
        check(after["password"] == b"SECRET      " and after["full"] == pcboard_sys(before)["full"],
              "PCBOARD.SYS lost the caller: %r" % after)
        check(not os.path.exists(b.path("NODE1", "ONELINER.DAT")), "half a line reached the wall")
    finally:
        b.remove()


def stop_signal_before_the_caller_comes():
    """The listener waits for its caller inside the port's open: a stop there ends the door
    as one whose caller has gone."""
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400")
        d = Door(b, node, port=free_port())
        d.wait_listening()
        d.proc.send_signal(signal.SIGTERM)
        check(d.wait(10) == 0, "exit code")
        check(b.read("NODE1", "PCBSTUFF.KBD") == b"\r\n\r\nG\r\n", "PCBSTUFF.KBD")
    finally:
        b.remove()


def stop_signal_ends_the_door():
    stop_signal_in_the_line_editor(console=False)


def stop_signal_ends_the_door_on_the_sysop_console():
    stop_signal_in_the_line_editor(console=True)


def wall_text_is_shown_as_text():
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400")
        with open(b.path("NODE1", "ONELINER.DAT"), "wb") as f:
            f.write(b"12-22-26 MALLORY: @CLS@@X1F boo\r\n")
            f.write(b"%C:\\NODE1\\PCBOARD.SYS\r\n")
            f.write(b"12-22-26 EVE: \x1b[2J gone\r\n")
        port = free_port()
        d = Door(b, node, port=port)
        d.wait_listening()
        t = Terminal.telnet(port)
        t.expect(b"(Y/N)")
        t.send(b"N\r")
        check(d.wait() == 0, "exit code")
        t.drain(1)
        t.close()
        listing = t.seen[t.seen.index(b"The last lines"):]
        check(b"MALLORY: @CLS@@X1F boo" in listing, "the macro line was not shown as text")
        check(b"%C:\\NODE1\\PCBOARD.SYS" in listing, "the include line was not shown as text")
        check(b"EVE: ^[[2J gone" in listing, "the escape reached the terminal")
        check(b"\x1b[2J gone" not in listing, "the escape reached the terminal")
        check(PASSWORD.encode() not in t.seen, "PCBOARD.SYS was shown")
    finally:
        b.remove()


def utf8_caller_writes_in_code_page_437():
    """A caller whose terminal speaks UTF-8 reads the wall's code page 437 and writes in it."""
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400")
        with open(b.path("NODE1", "ONELINER.DAT"), "wb") as f:
            f.write(b"12-22-26 ZOE: \xc9\xcd\xbb na\x8bve\r\n")
        port = free_port()
        d = Door(b, node, port=port, env={"DOS_COM1": "telnet:127.0.0.1:%d,utf8" % port})
        d.wait_listening()
        t = Terminal.telnet(port)
        t.expect("ZOE: ╔═╗ naïve".encode())
        t.expect(b"(Y/N)")
        t.send(b"y\r")
        t.expect(b"Your line")
        t.type("café".encode())
        t.expect("café".encode())                   # the line editor's echo, back in UTF-8
        t.send(b"\r")
        t.expect(b"Your line is on the wall")
        check(d.wait() == 0, "exit code")
        t.close()
        wall = b.read("NODE1", "ONELINER.DAT").split(b"\r\n")
        check(len(wall) == 3 and wall[1].endswith(b" JOHN DOE: caf\x82"), "wall: %r" % wall)
    finally:
        b.remove()


def a_line_added_to_an_open_wall():
    """A wall whose last line has no line end, and a caller whose name in USERS.SYS holds a
    line end and an escape: the new line starts on a line of its own, and the name is
    written as the wall shows it, so that it forges no line."""
    b = Board()
    try:
        node = b.node("NODE1", "--remote", "38400", "--name", "jo\r\n12-31-99 sysop\x1b[2J")
        with open(b.path("NODE1", "ONELINER.DAT"), "wb") as f:
            f.write(b"12-22-26 EVE: first\r\n12-22-26 MALLORY: no line end")
        port = free_port()
        d = Door(b, node, port=port)
        d.wait_listening()
        t = Terminal.telnet(port)
        t.expect(b"MALLORY: no line end")
        t.expect(b"(Y/N)")
        t.send(b"y\r")
        t.expect(b"Your line")
        t.send(b"not glued\r")
        t.expect(b"Your line is on the wall")
        check(d.wait() == 0, "exit code")
        t.drain(1)
        t.close()
        wall = b.read("NODE1", "ONELINER.DAT").split(b"\r\n")
        check(len(wall) == 4 and wall[-1] == b"", "wall: %r" % wall)
        check(wall[:2] == [b"12-22-26 EVE: first", b"12-22-26 MALLORY: no line end"], "wall: %r" % wall)
        check(wall[2][2:3] == b"-" and wall[2][8:] == b" JO^M^J12-31-99 SYSOP^[[2J: not glued", "new line: %r" % wall[2])
    finally:
        b.remove()


def twenty_nodes_share_one_wall():
    """Twenty callers add a line each at the same moment to a wall that does not exist yet."""
    count = 20
    b = Board()
    try:
        os.mkdir(b.path("WALLS"))
        doors, socks = [], []
        for n in range(1, count + 1):
            node = b.node("NODE%02d" % n, "--remote", "38400", "--node", str(n), "--name", "CALLER %02d" % n)
            port = free_port()
            doors.append(Door(b, node, args=("C:\\WALLS",), port=port, raw=True))
        for d in doors:
            d.wait_listening(60)
        for d in doors:
            s = socket.create_connection(("127.0.0.1", d.port))
            s.setblocking(False)
            socks.append(s)

        def read_until(s, pattern, timeout=60):
            seen, end = b"", time.time() + timeout
            while pattern not in seen:
                check(time.time() < end, "never saw %r: %r" % (pattern, seen[-300:]))
                r, _, _ = select.select([s], [], [], 0.2)
                if r:
                    data = s.recv(65536)
                    check(data, "the line closed: %r" % seen[-300:])
                    seen += data
            return seen

        for s in socks:
            read_until(s, b"(Y/N)")
            s.send(b"Y\r")
        for s in socks:
            read_until(s, b"Your line")
        lines = [b"line of caller %02d, whole and in one piece" % n for n in range(1, count + 1)]
        for s, line in zip(socks, lines):             # all at once
            s.send(line + b"\r")
        for s in socks:
            read_until(s, b"Your line is on the wall")
        for d in doors:
            check(d.wait(60) == 0, "exit code")
        for s in socks:
            s.close()
        wall = b.read("WALLS", "ONELINER.DAT").split(b"\r\n")
        check(wall[-1] == b"" and len(wall) == count + 1, "the wall holds %d lines: %r" % (len(wall) - 1, wall))
        for n, line in enumerate(lines, 1):
            matching = [w for w in wall if w.endswith(b" CALLER %02d: " % n + line)]
            check(len(matching) == 1, "caller %d's line is not there whole: %r" % (n, wall))
        for n in range(1, count + 1):
            log = caller_log_lines(b.read("NODE%02d" % n, "CALLER%d" % n))
            check(any("Added a line to the wall" in l for l in log), "node %d's caller log: %r" % (n, log))
    finally:
        b.remove()


def node_files(node):
    files = {}
    for name in os.listdir(node):
        with open(os.path.join(node, name), "rb") as f:
            files[name] = f.read()
    return files


def dat_line_set(number, text):
    def change(node):
        path = os.path.join(node, "PCBOARD.DAT")
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[number - 1] = text
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))
    return change


def dat_cut_after(count):
    def change(node):
        path = os.path.join(node, "PCBOARD.DAT")
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")
        with open(path, "wb") as f:
            f.write(b"".join(l + b"\r\n" for l in lines[:count]))
    return change


def sys_cut_to(size):
    def change(node):
        os.truncate(os.path.join(node, "PCBOARD.SYS"), size)
    return change


def users_record_size(size):
    def change(node):
        path = os.path.join(node, "USERS.SYS")
        with open(path, "r+b") as f:
            f.seek(6)
            f.write(struct.pack("<H", size))
    return change


def damaged_board_files_end_the_door():
    """Board files the door cannot take: it ends at once with the reason on the sysop's
    screen, and not one file of the node is changed, made or removed."""
    cases = [
        ("PCBOARD.SYS of 100 bytes", (), [sys_cut_to(100)], 99,
         [b"Can't read pcboard.sys", b"Exiting to DOS!"]),
        ("PCBOARD.DAT cut after line 60", (), [dat_cut_after(60)], 99,
         [b"pcboard.dat ends at line 60", b"Exiting to DOS!"]),
        ("COM3 without IRQ or base address", ("--remote", "38400", "--port", "COM3"),
         [dat_line_set(158, b"0"), dat_line_set(159, b"0")], 99, [b"Invalid comm port", b"Exiting to DOS!"]),
        ("modem delay of -9", ("--remote", "38400"), [dat_line_set(156, b"-9")], 99,
         [b"pcboard.dat line 156 out of range: -9", b"Exiting to DOS!"]),
        # Without its user record the door cannot serve the caller: it says so and closes.
        # The console shows the editor's text word by word.
        ("USERS.SYS record size 0", (), [users_record_size(0)], 0, [b"Error", b"reading", b"users.sys"]),
    ]
    for what, args, changes, code, words in cases:
        b = Board()
        try:
            node = b.node("NODE1", *args)
            for change in changes:
                change(node)
            before = node_files(node)
            d = Door(b, node, console=True, env={"DOS_CLOCK": "virtual:600000"})
            t = Terminal(d.fd, d.pid)
            for word in words:
                t.expect(word, timeout=10)
            check(d.wait(20) == code, "%s: exit code" % what)
            t.close()
            after = node_files(node)
            check(sorted(after) == sorted(before), "%s: files made or removed: %r" % (what, sorted(after)))
            for name in before:
                check(after[name] == before[name], "%s: %s changed" % (what, name))
        finally:
            b.remove()


def mknode_leaves_another_boards_files_alone():
    b = Board()
    try:
        other = b.path("BOARD")
        os.mkdir(other)
        with open(os.path.join(other, "pcboard.dat"), "wb") as f:
            f.write(b"the board's own configuration\r\n")
        out = subprocess.run([MKNODE, other], capture_output=True, text=True)
        check(out.returncode == 1 and "another board's files" in out.stderr, "mknode: %r" % out.stderr)
        check(b.read("BOARD", "pcboard.dat") == b"the board's own configuration\r\n", "the board's file changed")
        check(sorted(os.listdir(other)) == ["pcboard.dat"], "mknode wrote into the board")
        b.node("NODE1")
        b.node("NODE1", "--name", "second try")      # its own node it makes again
        check(b"SECOND TRY" in b.read("NODE1", "USERS.SYS"), "mknode did not make its node again")
    finally:
        b.remove()


def without_a_console_the_error_stream_says_why():
    b = Board()
    try:
        # A remote caller's port with no line behind it.
        node = b.node("NODE1", "--remote", "38400")
        d = Door(b, node, env={"DOS_CLOCK": "virtual:600000"})
        check(d.wait() == 0, "exit code")
        check(d.error_stream_has(b"COM1: no line is attached (set DOS_COM1)\nONELINER ended: carrier lost\n"),
              "error stream: %r" % d.err)
        # Ends that cannot run: no PCBTEXT, no PCBOARD.DAT.
        os.remove(b.path("NODE1", "PCBTEXT"))
        d = Door(b, node, env={"DOS_CLOCK": "virtual:600000"})
        check(d.wait() == 99, "exit code without PCBTEXT")
        check(d.error_stream_has(b"PCBTEXT is unavailable!\nExiting to DOS!\n"), "error stream: %r" % d.err)
        os.mkdir(b.path("EMPTY"))
        d = Door(b, b.path("EMPTY"), env={"DOS_CLOCK": "virtual:600000"})
        check(d.wait() == 99, "exit code without PCBOARD.DAT")
        check(d.error_stream_has(b"Can't find pcboard.dat\n"), "error stream: %r" % d.err)
    finally:
        b.remove()


TESTS = [mknode_leaves_another_boards_files_alone, remote_caller_adds_a_line, a_line_added_to_an_open_wall,
         local_caller_on_the_console, time_limit_ends_the_door,
         inactivity_ends_the_door, carrier_lost_in_the_line_editor, a_caller_who_never_reads,
         stop_signal_before_the_caller_comes, stop_signal_ends_the_door, stop_signal_ends_the_door_on_the_sysop_console,
         wall_text_is_shown_as_text, utf8_caller_writes_in_code_page_437, twenty_nodes_share_one_wall,
         damaged_board_files_end_the_door, sysop_pastes_a_chat_line, without_a_console_the_error_stream_says_why]


run_suite("door tests", TESTS, "DOOR_TESTS")
