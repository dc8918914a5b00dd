#!/usr/bin/env python3
"""standin-board: a stand-in for the boards that sysops run on Linux today, for trying and
testing doors.

It waits for one telnet caller on a loopback port (a free one unless --port names it),
negotiates as such a board does (it will echo, it will suppress go-ahead, binary both ways;
whatever else the client offers is refused), writes a drop file in the node directory
(DOOR32.SYS, DOOR.SYS or DORINFO1.DEF), starts the door with the caller's connection
inherited as a descriptor (not close-on-exec: DOOR32.SYS names it as comm type 2 and its
handle; a DOOR.SYS or DORINFO door gets DOS_COM1=fd:<n>,board), waits for it, and then sends
the caller a line of its own and reads a key back: the door must have left the connection
open, its flags and the telnet state as they were.

The tests use the class StandIn in the same way (tests/boards/boards_test.py); the program's
command line is in USAGE below."""
import fcntl
import json
import os
import pty
import shutil
import select
import signal
import socket
import subprocess
import sys
import threading
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA = 0, 1, 3
# What the board says of itself and asks of the client.
BOARD_WILL = (ECHO, SGA, BINARY)
BOARD_DO = (SGA, BINARY)
BOARD_LINE = b"\r\nBack on the stand-in board. Press a key: "

DROP_NAMES = {"door32": "door32.sys", "doorsys": "DOOR.SYS", "dorinfo": "DORINFO1.DEF"}

USAGE = """usage: standin-board --kind door32|doorsys|dorinfo --node <dir> [--port <n>] [--mknode <program>]
                     [--mknode-arg <arg>]... [--drop <file>] [--stdio] -- <door> [<arg>...]
Waits for one telnet caller on 127.0.0.1, writes the drop file into the node directory and
runs the door there with the caller's connection, then greets the caller again.
  --kind door32|doorsys|dorinfo  the drop file: door32.sys, DOOR.SYS or DORINFO1.DEF
  --node <dir>         the node directory (made when missing); the door runs in it
  --port <n>           the loopback port to wait on (default: a free one, printed)
  --mknode <program>   the node maker that writes the drop file (default: mknode next to
                       this program, else on PATH)
  --mknode-arg <arg>   one more argument for the node maker (--name, --minutes, ...)
  --drop <file>        a drop file of your own instead ("{fd}" in it: the descriptor)
  --stdio              the connection is the door's standard input and output
  -h, --help           this text
"{fd}", "{node}" and "{drop}" in the door's arguments become the connection's descriptor,
the node directory and the drop file's path. At the end it prints one line of JSON: the
door's exit code, whether the connection survived the door, the key read back and whether
the descriptor's flags came back as handed over. Exit code 0 when the connection survived,
1 when it did not or the call failed, 2 on bad arguments.
"""


class TelnetReader:
    """The caller's bytes with telnet's commands taken out; options the board did not offer
    are refused once, those it offered are taken as agreed."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""
        self.refused = set()

    def _answer(self, verb, option):
        if verb == WILL and option not in BOARD_DO and ("dont", option) not in self.refused:
            self.refused.add(("dont", option))
            self.sock.sendall(bytes([IAC, DONT, option]))
        elif verb == DO and option not in BOARD_WILL and ("wont", option) not in self.refused:
            self.refused.add(("wont", option))
            self.sock.sendall(bytes([IAC, WONT, option]))

    def data(self, chunk):
        """Data bytes of a chunk read from the caller; a command cut at the chunk's end waits."""
        buf, out, i = self.pending + chunk, bytearray(), 0
        self.pending = b""
        while i < len(buf):
            b = buf[i]
            if b != IAC:
                out.append(b)
                i += 1
                continue
            if i + 1 >= len(buf):
                break
            cmd = buf[i + 1]
            if cmd == IAC:
                out.append(IAC)
                i += 2
            elif cmd in (WILL, WONT, DO, DONT):
                if i + 2 >= len(buf):
                    break
                self._answer(cmd, buf[i + 2])
                i += 3
            elif cmd == SB:
                end = buf.find(bytes([IAC, SE]), i + 2)
                if end < 0:
                    break
                i = end + 2
            else:
                i += 2
        self.pending = buf[i:]
        return bytes(out)

    def read(self, timeout):
        """Data from the caller within `timeout` seconds: b"" when nothing came, None when the
        caller hung up."""
        r, _, _ = select.select([self.sock], [], [], timeout)
        if not r:
            return b""
        try:
            chunk = self.sock.recv(4096)
        except OSError:
            return None
        if not chunk:
            return None
        return self.data(chunk)


class StandIn:
    """One call: listen, negotiate, drop file, door, the board's own line and a key back.

    kind: door32, doorsys or dorinfo. node: the node directory (made by mknode when `drop`
    is None; else `drop` is the drop file's bytes, "{fd}" in them the descriptor). door: the
    door's command line. console: the door runs on a pseudo terminal (its sysop console),
    whose descriptor is `console_fd` once `door_started` is set. stdio: the door gets the
    connection as its standard input and output instead (descriptor 0), as some boards do."""

    def __init__(self, kind, node, door, mknode=None, mknode_args=(), drop=None, env=None, console=False,
                 stdio=False, key_timeout=15, port=0):
        if kind not in DROP_NAMES:
            raise ValueError("no such drop file: %r" % kind)
        self.kind, self.node, self.door = kind, os.path.abspath(node), list(door)
        # The door starts in the node directory: a path to it is taken from here.
        if os.sep in self.door[0]:
            self.door[0] = os.path.abspath(self.door[0])
        self.mknode, self.mknode_args, self.drop = mknode, list(mknode_args), drop
        self.env = env
        self.console = console
        self.stdio = stdio
        self.key_timeout = key_timeout
        self.listener = socket.socket()
        if port:
            # A port given by hand is taken again at once after a call that just ended.
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.door_started = threading.Event()
        self.door_pid = None
        self.console_fd = None
        self.err = b""
        self.result = None
        self.error = None
        self._thread = None

    # The parts of a call, in order.

    def _negotiate(self, sock, reader):
        offer = b"".join(bytes([IAC, WILL, o]) for o in BOARD_WILL) + b"".join(bytes([IAC, DO, o]) for o in BOARD_DO)
        sock.sendall(offer)
        # The client's answers come at once; a caller who types meanwhile is not the board's.
        end = time.time() + 1.0
        while time.time() < end:
            if reader.read(0.2) is None:
                raise ConnectionError("the caller hung up during the negotiation")
        sock.sendall(b"Welcome to the stand-in board.\r\nStarting the door...\r\n")

    def drop_path(self):
        return os.path.join(self.node, DROP_NAMES[self.kind])

    def _write_drop(self, fd):
        os.makedirs(self.node, exist_ok=True)
        if self.drop is not None:
            with open(self.drop_path(), "wb") as f:
                f.write(self.drop.replace(b"{fd}", str(fd).encode()))
            return
        out = subprocess.run([self.mknode, "--dropfile", self.kind, "--telnet", str(fd), *self.mknode_args, self.node],
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError("mknode: " + out.stderr)

    def _door_env(self, fd):
        e = {k: v for k, v in os.environ.items() if not (k.startswith("DOS_") or k.startswith("PCB"))}
        if self.kind != "door32":
            e["DOS_COM1"] = "fd:%d,board" % fd
        for k, v in (self.env or {}).items():
            e[k] = v.replace("{fd}", str(fd)).replace("{node}", self.node)
        return e

    def _door_args(self, fd):
        return [a.replace("{fd}", str(fd)).replace("{node}", self.node).replace("{drop}", self.drop_path())
                for a in self.door]

    def _run_door(self, fd):
        if self.stdio:
            args, env = self._door_args(0), self._door_env(0)
            proc = subprocess.Popen(args, cwd=self.node, env=env, stdin=fd, stdout=fd, stderr=subprocess.PIPE)
            self.door_pid = proc.pid
            self.door_started.set()
            self.err = proc.stderr.read()
            return proc.wait()
        args, env = self._door_args(fd), self._door_env(fd)
        if self.console:
            env.setdefault("DOS_CONSOLE", "1")
            env.setdefault("TERM", "xterm")
            os.set_inheritable(fd, True)
            pid, self.console_fd = pty.fork()
            if pid == 0:
                try:
                    os.chdir(self.node)
                    os.execve(args[0], args, env)
                finally:
                    os._exit(127)
            os.set_inheritable(fd, False)
            self.door_pid = pid
            self.door_started.set()
            _, status = os.waitpid(pid, 0)
            return os.waitstatus_to_exitcode(status)
        proc = subprocess.Popen(args, cwd=self.node, env=env, pass_fds=(fd,), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.door_pid = proc.pid
        self.door_started.set()
        self.err = proc.stderr.read()
        return proc.wait()

    def _board_again(self, sock, reader):
        """The board's own line and a key back: None when the caller is gone."""
        try:
            sock.sendall(BOARD_LINE)
        except OSError:
            return None
        end = time.time() + self.key_timeout
        while time.time() < end:
            got = reader.read(min(0.5, max(0.0, end - time.time())))
            if got is None:
                return None
            got = got.replace(b"\0", b"").replace(b"\n", b"")
            if got:
                return got[:1].decode("latin1")
        return None

    def serve(self):
        """The whole call; the result (or the error) is kept in `result` / `error`."""
        try:
            conn, _ = self.listener.accept()
            self.listener.close()
            with conn:
                conn.setblocking(True)
                fd = conn.fileno()
                reader = TelnetReader(conn)
                self._negotiate(conn, reader)
                self._write_drop(0 if self.stdio else fd)
                flags = fcntl.fcntl(fd, fcntl.F_GETFL)
                code = self._run_door(fd)
                flags_kept = fcntl.fcntl(fd, fcntl.F_GETFL) == flags
                key = self._board_again(conn, reader)
                if key is not None:
                    conn.sendall(b"\r\nThank you for calling.\r\n")
                self.result = {"exit": code, "survived": key is not None, "key": key, "flags_kept": flags_kept}
        except Exception as e:       # the test reports it; the stand-in itself must not hang
            self.error = "%s: %s" % (type(e).__name__, e)
            self.door_started.set()

    def start(self):
        self._thread = threading.Thread(target=self.serve, daemon=True)
        self._thread.start()
        return self

    def join(self, timeout=60):
        self._thread.join(timeout)
        if self._thread.is_alive():
            if self.door_pid:
                try:
                    os.kill(self.door_pid, signal.SIGKILL)     # a door that hangs is not left behind
                except ProcessLookupError:
                    pass
            raise TimeoutError("the stand-in board's call did not end; the door's error stream %r" % self.err[-300:])
        if self.error:
            raise RuntimeError("the stand-in board failed: " + self.error)
        return self.result


def default_mknode():
    """The node maker installed next to this program, else the one on PATH."""
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mknode")
    if os.access(beside, os.X_OK) and os.path.isfile(beside):
        return beside
    return shutil.which("mknode")


def bad_arguments(what):
    print("standin-board: " + what, file=sys.stderr)
    print(USAGE.split("\nWaits")[0], file=sys.stderr)
    return 2


def main(argv):
    kind = node = mknode = drop = None
    port = 0
    mknode_args = []
    door = []
    stdio = False
    i = 0
    while i < len(argv):
        a = argv[i]
        if a in ("-h", "--help"):
            sys.stdout.write(USAGE)
            return 0
        if a == "--":
            door = argv[i + 1:]
            break
        if a == "--stdio":
            stdio = True
            i += 1
            continue
        if a not in ("--kind", "--node", "--port", "--mknode", "--drop", "--mknode-arg"):
            return bad_arguments("unknown option %s" % a)
        if i + 1 >= len(argv):
            return bad_arguments("%s needs a value" % a)
        value = argv[i + 1]
        if a == "--kind": kind = value
        elif a == "--node": node = value
        elif a == "--mknode": mknode = value
        elif a == "--drop": drop = value
        elif a == "--mknode-arg": mknode_args.append(value)
        elif a == "--port":
            if not value.isdigit() or not 1 <= int(value) <= 65535:
                return bad_arguments("the port is not a number from 1 to 65535: %s" % value)
            port = int(value)
        i += 2
    if kind not in DROP_NAMES:
        return bad_arguments("--kind must be door32, doorsys or dorinfo")
    if not node:
        return bad_arguments("--node names no node directory")
    if not door:
        return bad_arguments("no door to run after --")
    if drop is None and mknode is None:
        mknode = default_mknode()
        if mknode is None:
            return bad_arguments("no mknode next to this program or on PATH: give --mknode or --drop")
    drop_bytes = None
    if drop is not None:
        try:
            with open(drop, "rb") as f:
                drop_bytes = f.read()
        except OSError as e:
            print("standin-board: cannot read the drop file %s: %s" % (drop, e.strerror), file=sys.stderr)
            return 1
    try:
        board = StandIn(kind, node, door, mknode=mknode, mknode_args=mknode_args, drop=drop_bytes, stdio=stdio,
                        port=port)
    except OSError as e:
        print("standin-board: cannot listen on 127.0.0.1:%d: %s" % (port, e.strerror), file=sys.stderr)
        return 1
    print("stand-in board waiting for a telnet caller on 127.0.0.1:%d (telnet localhost %d)" % (board.port, board.port),
          flush=True)
    board.serve()
    if board.error:
        print("standin-board: " + board.error, file=sys.stderr)
        return 1
    sys.stderr.buffer.write(board.err)
    print(json.dumps(board.result), flush=True)
    return 0 if board.result["survived"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
