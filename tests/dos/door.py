#!/usr/bin/env python3
"""The wall of one-liners on real DOS: ONELINER.EXE under DOSBox, answered by ANSWER.EXE on
DOSBox's modem, with a TCP caller on the host; the same session against the host build's
oneliner on a node made alike; the board's files compared. The node is a PCBoard node, or
one of another board with a DOOR.SYS or a DORINFO1.DEF that the door is given with -d. One
more session on DOS has the sysop's keys (chat and shell) in the BIOS keyboard buffer, and
one the sysop as the caller in local mode (-l) with no board files at all.

Usage: door.py <host bin dir> <dos tools dir> <work dir>. Prints one "ok"/"FAIL" line per
session and exits 1 when one failed."""
import os
import re
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from e2e import free_port  # noqa: E402

HOST_BIN = TOOLS = WORK = MKNODE = ONELINER = None


def use(host_bin, tools, work):
    """Where the host build's programs, the DOS programs (drive A:) and the work files are;
    the kit suite runs its own door through run_dos too."""
    global HOST_BIN, TOOLS, WORK, MKNODE, ONELINER
    HOST_BIN, TOOLS, WORK = (os.path.abspath(a) for a in (host_bin, tools, work))
    MKNODE = os.path.join(HOST_BIN, "mknode")
    ONELINER = os.path.join(HOST_BIN, "oneliner")
DOSBOX_CONF = """[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=modem listenport:%d
serial2=disabled
[dos]
xms=true
ems=true
umb=true
[autoexec]
set STACKLOG=A:\\STACK.LOG
mount a %s
mount c %s
c:
cd \\NODE1
%s
%s
A:\\DOSRUN.EXE A:\\O.OUT A:\\O.ERR A:\\O.REC A:\\%s %s
exit
"""
ANSWER_LINE = "A:\\DOSRUN.EXE A:\\A.OUT A:\\A.ERR A:\\A.REC A:\\ANSWER.EXE 1 30 A:\\READY"


class Failed(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failed(what)


class Caller:
    def __init__(self, port, timeout=30):
        end = time.time() + timeout
        while True:
            try:
                self.s = socket.create_connection(("127.0.0.1", port), timeout=2)
                break
            except OSError:
                if time.time() > end:
                    raise Failed("cannot reach port %d" % port)
                time.sleep(0.1)
        self.s.settimeout(0.2)
        self.seen = b""

    def expect(self, pattern, timeout=30):
        end = time.time() + timeout
        while pattern not in self.seen:
            if time.time() > end:
                raise Failed("the caller never saw %r; the last bytes: %r" % (pattern, self.seen[-300:]))
            try:
                d = self.s.recv(4096)
                if not d:
                    raise Failed("the line dropped before %r" % pattern)
                self.seen += d
            except socket.timeout:
                pass

    def send(self, data):
        self.s.sendall(data)

    def close(self):
        self.s.close()


def make_node(board, args):
    os.makedirs(board, exist_ok=True)
    out = subprocess.run([MKNODE, *args, os.path.join(board, "NODE1")], capture_output=True, text=True)
    check(out.returncode == 0, "mknode: " + out.stderr)


def run_host(board, session, door_args=()):
    port = free_port()
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DOS_", "PCB"))}
    env["DOS_DRIVE_C"] = board
    env["DOS_COM1"] = "tcp:127.0.0.1:%d" % port
    # The host build takes its switches with "-" alone.
    args = ["-" + a[1:] if a.startswith("/") else a for a in door_args]
    door = subprocess.Popen([ONELINER, *args], cwd=os.path.join(board, "NODE1"), env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        try:
            session(Caller(port))
        except Failed as e:
            door.kill()
            raise Failed("the host build's door: %s; its error stream %r" % (e, door.communicate()[1][-300:]))
        door.wait(30)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
    return door.returncode


def run_dos(board, session, before_door=(), door_args=(), answer=True, program="ONELINER.EXE"):
    """ONELINER.EXE (or another door of drive A:) under DOSBox: after ANSWER.EXE has taken
    the caller's call when `answer` (the session then talks to the door), else alone with
    the local keyboard."""
    port = free_port()
    for name in ("A.OUT", "A.ERR", "A.REC", "O.OUT", "O.ERR", "O.REC", "READY"):
        if os.path.exists(os.path.join(TOOLS, name)):
            os.remove(os.path.join(TOOLS, name))
    conf = os.path.join(WORK, "door.conf")
    with open(conf, "w") as f:
        f.write(DOSBOX_CONF % (port, TOOLS, board, ANSWER_LINE if answer else "", "\n".join(before_door),
                               program, " ".join(door_args)))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=os.path.join(WORK, "home"))
    os.makedirs(env["HOME"], exist_ok=True)
    started = time.time()
    seen = b""
    with open(os.path.join(WORK, "door-dosbox.log"), "wb") as log:
        box = subprocess.Popen(["timeout", "-k", "5", "90", "dosbox", "-conf", conf], env=env,
                               stdout=log, stderr=subprocess.STDOUT)
        try:
            if answer:
                end = time.time() + 30
                while not os.path.exists(os.path.join(TOOLS, "READY")):
                    check(time.time() < end and box.poll() is None, "ANSWER.EXE never waited for a call")
                    time.sleep(0.1)
                caller = Caller(port)
                session(caller)
                seen = caller.seen
            box.wait(90)
        finally:
            if box.poll() is None:
                box.kill()
                box.wait()
    record = {}
    try:
        with open(os.path.join(TOOLS, "O.REC"), "rb") as f:
            for line in f.read().decode("latin1").split("\r\n"):
                if " " in line:
                    k, v = line.split(" ", 1)
                    record[k] = v
    except OSError:
        pass
    record["seen"] = seen
    return record, time.time() - started


def read(board, name):
    try:
        with open(os.path.join(board, "NODE1", name), "rb") as f:
            return f.read()
    except OSError:
        return None


def log_lines(data):
    """The caller log's 64-byte lines, with the clock's HH:MM masked."""
    if data is None:
        return None
    return [re.sub(rb"\d\d:\d\d", b"hh:mm", data[i:i + 64]) for i in range(0, len(data), 64)]


def compare(name, mknode_args, session, files, expect, door_args=()):
    hb, db = os.path.join(WORK, name, "host"), os.path.join(WORK, name, "dos")
    make_node(hb, mknode_args)
    make_node(db, mknode_args)
    host_code = run_host(hb, session, door_args)
    record, secs = run_dos(db, session, door_args=door_args)
    check(host_code == 0, "the host build's door ended with %s" % host_code)
    check(record.get("exit") == "0", "ONELINER.EXE's exit: %r (DOSRUN record %r)" % (record.get("exit"), record))
    check(record.get("before") and record.get("before") == record.get("after"),
          "DOS's drive, directory and largest free block: before %r, after %r"
          % (record.get("before"), record.get("after")))
    for f in files:
        h, d = read(hb, f), read(db, f)
        if f.startswith("CALLER"):
            h, d = log_lines(h), log_lines(d)
        check(h == d, "%s differs:\n  host %r\n  dos  %r" % (f, h, d))
    expect(db)
    return secs


def adds_a_line(c):
    c.expect(b"T H E   W A L L")
    c.expect(b"Hello Jane!")
    c.expect(b"(Y/N)")
    c.send(b"y\r")
    c.expect(b"Your line")
    c.send(b"Hello from DOS\r")
    c.expect(b"Your line is on the wall")
    time.sleep(1)
    c.close()


def hangs_up_in_the_editor(c):
    c.expect(b"(Y/N)")
    c.send(b"Y\r")
    c.expect(b"Your line")
    c.send(b"half a li")
    time.sleep(1)
    c.close()


def line_on_the_wall(board):
    wall = read(board, "ONELINER.DAT") or b""
    check(wall.endswith(b" JANE ROE: Hello from DOS\r\n") and wall.count(b"\r\n") == 1, "the wall: %r" % wall)
    check(b"Added a line to the wall" in (read(board, "CALLER1") or b""), "the caller log has no line added")
    check(read(board, "PCBSTUFF.KBD") is None, "PCBSTUFF.KBD for a caller who was logged off")


def line_on_the_wall_of_a_drop_node(board):
    """As on a PCBoard node, but the board keeps its own files: the door writes none."""
    wall = read(board, "ONELINER.DAT") or b""
    check(wall.endswith(b" JANE ROE: Hello from DOS\r\n") and wall.count(b"\r\n") == 1, "the wall: %r" % wall)
    written = [f for f in ("PCBOARD.SYS", "USERS.SYS", "PCBSTUFF.KBD", "CALLER1") if read(board, f) is not None]
    check(not written, "the door wrote a PCBoard's files: %r" % written)


def nothing_on_the_wall(board):
    check(read(board, "ONELINER.DAT") is None, "half a line reached the wall")
    check(read(board, "PCBSTUFF.KBD") is not None, "no PCBSTUFF.KBD after the carrier was lost")


def sysop_keys(name):
    """F10 with a line typed and ESC (chat), then F5 (the shell, whose COMSPEC is HELLO.EXE),
    from the local keyboard while the caller adds a line; DOS alone, as the host build's
    tests type on the virtual keyboard."""
    db = os.path.join(WORK, name, "dos")
    make_node(db, ["--remote", "57600", "--name", "jane roe"])
    record, secs = run_dos(db, adds_a_line, ["set COMSPEC=A:\\HELLO.EXE", "A:\\STUFFKEY.EXE F10 HI CR ESC F5"])
    check(record.get("exit") == "0", "ONELINER.EXE's exit: %r" % record.get("exit"))
    check(record.get("before") and record.get("before") == record.get("after"),
          "DOS's state: before %r, after %r" % (record.get("before"), record.get("after")))
    for text in (b"Chat mode", b"HI", b"Back from DOS"):
        check(text in record["seen"], "the caller never saw %r" % text)
    with open(os.path.join(TOOLS, "O.OUT"), "rb") as f:
        check(f.read().startswith(b"hello 1 [A:\\HELLO.EXE]"), "the shell's child did not run")
    line_on_the_wall(db)
    return secs


def local_mode(name):
    """-l on a directory with no board files at all: the sysop is the caller on the local
    keyboard (the keys in the BIOS buffer) and adds a line."""
    db = os.path.join(WORK, name, "dos")
    os.makedirs(os.path.join(db, "NODE1"))
    record, secs = run_dos(db, None, ["A:\\STUFFKEY.EXE Y CR LOCAL CR"], ["-l"], answer=False)
    check(record.get("exit") == "0", "ONELINER.EXE's exit: %r (DOSRUN record %r)" % (record.get("exit"), record))
    check(record.get("before") and record.get("before") == record.get("after"),
          "DOS's state: before %r, after %r" % (record.get("before"), record.get("after")))
    wall = read(db, "ONELINER.DAT") or b""
    check(wall.endswith(b": LOCAL\r\n") and wall.count(b"\r\n") == 1, "the wall: %r" % wall)
    left = sorted(os.listdir(os.path.join(db, "NODE1")))
    check(left == ["ONELINER.DAT"], "the door wrote more than the wall: %r" % left)
    return secs


BOARD_FILES = ["ONELINER.DAT", "CALLER1", "PCBOARD.SYS", "USERS.SYS", "PCBSTUFF.KBD"]
# name, mknode's arguments, the caller's session, the files compared with the host build's,
# the checks of the DOS node afterwards, the door's arguments.
SESSIONS = [
    ("adds a line", ["--remote", "57600", "--name", "jane roe"], adds_a_line, BOARD_FILES, line_on_the_wall, []),
    ("hangs up in the line editor", ["--remote", "57600"], hangs_up_in_the_editor, BOARD_FILES, nothing_on_the_wall, []),
    ("on a DOOR.SYS adds a line", ["--dropfile", "doorsys", "--remote", "57600", "--name", "jane roe"],
     adds_a_line, BOARD_FILES, line_on_the_wall_of_a_drop_node, ["-d", "C:\\NODE1\\DOOR.SYS"]),
    ("on a DORINFO1.DEF adds a line", ["--dropfile", "dorinfo", "--remote", "57600", "--name", "jane roe"],
     adds_a_line, BOARD_FILES, line_on_the_wall_of_a_drop_node, ["/d", "C:\\NODE1"]),
]


def main():
    failed = 0
    try:
        secs = sysop_keys("sysop_keys")
        print("ok   ONELINER.EXE with the sysop's chat and shell keys (DOSBox session %.1f s)" % secs)
    except Failed as e:
        failed += 1
        print("FAIL ONELINER.EXE with the sysop's keys\n     %s" % str(e).replace("\n", "\n     "))
    try:
        secs = local_mode("local_mode")
        print("ok   ONELINER.EXE -l with no board files (DOSBox session %.1f s)" % secs)
    except Failed as e:
        failed += 1
        print("FAIL ONELINER.EXE -l with no board files\n     %s" % str(e).replace("\n", "\n     "))
    for name, args, session, files, expect, door_args in SESSIONS:
        try:
            secs = compare(name.replace(" ", "_").replace(".", "_"), args, session, files, expect, door_args)
            print("ok   ONELINER.EXE %s: as the host build (DOSBox session %.1f s)" % (name, secs))
        except Failed as e:
            failed += 1
            print("FAIL ONELINER.EXE %s\n     %s" % (name, str(e).replace("\n", "\n     ")))
    return 1 if failed else 0


if __name__ == "__main__":
    use(*sys.argv[1:4])
    sys.exit(main())
