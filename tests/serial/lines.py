#!/usr/bin/env python3
"""tests/serial/lines.py: the echo door (sertest ECHO) on the virtual PC's COM1, reached
through each kind of line end by clients nobody here wrote: the netkit telnet client on
a pseudo terminal, Python's telnetlib, a raw TCP socket, and standard input and output;
with the ,utf8 option the telnet client in a UTF-8 tmux, a descriptor and standard input
and output again.

Usage: lines.py <path of the host build's sertest>
"""
import os, pty, select, socket, subprocess, sys, time, warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
import telnetlib  # noqa: E402

SERTEST = os.path.abspath(sys.argv[1])
passed = failed = 0


def ok(name):
    global passed
    passed += 1
    print("ok   " + name)


def fail(name, why):
    global failed
    failed += 1
    print("FAIL %s: %s" % (name, why))


def check(name, cond, why=""):
    ok(name) if cond else fail(name, why)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def start_door(line):
    env = dict(os.environ, DOS_COM1=line)
    env.pop("DOS_CLOCK", None)
    door = subprocess.Popen([SERTEST, "ECHO"], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # The listener says where it waits once it is bound.
    t0 = time.time()
    banner = b""
    while b"waiting" not in banner and time.time() - t0 < 10:
        r, _, _ = select.select([door.stderr], [], [], 0.5)
        if r:
            banner += os.read(door.stderr.fileno(), 200)
    return door, banner.decode(errors="replace")


def read_until(read, want, timeout=10):
    data = b""
    t0 = time.time()
    while want not in data and time.time() - t0 < timeout:
        chunk = read(0.2)
        if chunk is None:
            break
        data += chunk
    return data


def fd_reader(fd):
    """A read for read_until from a terminal's descriptor: b"" on a time-out, None once it closed."""
    def read(t):
        r, _, _ = select.select([fd], [], [], t)
        if not r:
            return b""
        try:
            return os.read(fd, 4096)
        except OSError:
            return None
    return read


def finish(door, name):
    try:
        rc = door.wait(10)
    except subprocess.TimeoutExpired:
        door.kill()
        rc = "still running"
    check(name + ": the door ends with code 0", rc == 0, "exit %s" % rc)


def test_telnet_client():
    port = free_port()
    door, banner = start_door("telnet:%d" % port)
    check("telnet: the listener binds loopback", "127.0.0.1 port %d" % port in banner, banner)
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])

    read = fd_reader(fd)

    screen = read_until(read, b"> ")
    check("telnet: greeting", b"Echo door" in screen, repr(screen))
    # Character mode and remote echo: each key reaches the door at once and comes back
    # once. With line mode or local echo "hello" would show twice before the answer.
    typed = b""
    for ch in b"hello":
        os.write(fd, bytes([ch]))
        typed += read_until(read, bytes([ch]), timeout=3)
    os.write(fd, b"\r")
    typed += read_until(read, b"You said: hello\r\n")
    check("telnet: the line comes back", b"You said: hello\r\n" in typed, repr(typed))
    before = typed.split(b"You said")[0]
    check("telnet: keys go at once, echoed by the door alone", before.count(b"hello") == 1, repr(typed))
    os.write(fd, b"bye\r")
    screen = read_until(read, b"closed by foreign host")
    check("telnet: hang-up closes the connection", b"Goodbye" in screen and b"closed by foreign host" in screen,
          repr(screen[-200:]))
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    finish(door, "telnet")


def test_telnetlib():
    port = free_port()
    door, _ = start_door("telnet:%d" % port)
    tn = telnetlib.Telnet("127.0.0.1", port, timeout=10)
    got = tn.read_until(b"> ", 10)
    check("telnetlib: greeting after the negotiation", got.endswith(b"Echo door\r\n> "), repr(got))
    # 0xFF goes doubled both ways and arrives single.
    tn.write(b"a\xffb\r")
    got = tn.read_until(b"You said: a\xffb\r\n", 10)
    check("telnetlib: 0xFF both ways", got.endswith(b"You said: a\xffb\r\n"), repr(got))
    tn.write(b"bye\r")
    rest = b""
    try:
        while True:
            chunk = tn.read_some()
            if not chunk:
                break
            rest += chunk
    except (EOFError, ConnectionError):
        pass
    check("telnetlib: goodbye and the end of the connection", b"Goodbye" in rest, repr(rest))
    finish(door, "telnetlib")


def test_raw_tcp():
    port = free_port()
    door, banner = start_door("tcp:127.0.0.1:%d" % port)
    s = socket.create_connection(("127.0.0.1", port), timeout=10)

    def read(t):
        s.settimeout(t)
        try:
            d = s.recv(4096)
            return d if d else None
        except socket.timeout:
            return b""

    got = read_until(read, b"> ")
    check("tcp: greeting without negotiation", got == b"Echo door\r\n> ", repr(got))
    s.sendall(b"hi\r")
    got = read_until(read, b"You said: hi\r\n")
    check("tcp: echo and line", got.startswith(b"hi\r\nYou said: hi\r\n"), repr(got))
    s.sendall(b"bye\r")
    got = read_until(read, b"never")
    check("tcp: goodbye, then the connection closes", got.endswith(b"Goodbye\r\n"), repr(got))
    s.close()
    finish(door, "tcp")


def test_caller_goes():
    port = free_port()
    door, _ = start_door("tcp:%d" % port)
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.recv(100)
    s.close()
    try:
        rc = door.wait(10)
    except subprocess.TimeoutExpired:
        door.kill()
        rc = None
    check("tcp: a caller who leaves drops carrier (the door ends with 1)", rc == 1, "exit %s" % rc)


def test_stdio():
    env = dict(os.environ, DOS_COM1="stdio")
    door = subprocess.Popen([SERTEST, "ECHO"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    os.set_blocking(door.stdout.fileno(), False)

    def read(t):
        r, _, _ = select.select([door.stdout], [], [], t)
        return os.read(door.stdout.fileno(), 4096) if r else b""

    got = read_until(read, b"> ")
    door.stdin.write(b"abc\r")
    door.stdin.flush()
    got += read_until(read, b"You said: abc\r\n")
    check("stdio: greeting, echo and line", b"Echo door\r\n> abc\r\nYou said: abc\r\n" in got, repr(got))
    door.stdin.close()
    try:
        rc = door.wait(10)
    except subprocess.TimeoutExpired:
        door.kill()
        rc = None
    check("stdio: the end of input drops carrier", rc == 1, "exit %s" % rc)


def test_pty():
    import re, tty
    door, banner = start_door("pty")
    m = re.search(r"terminal (/dev/\S+)", banner)
    check("pty: its name is printed", m is not None, banner)
    if not m:
        door.kill()
        return
    fd = os.open(m.group(1), os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)

    read = fd_reader(fd)

    got = read_until(read, b"> ")
    os.write(fd, b"tty\r")
    got += read_until(read, b"You said: tty\r\n")
    check("pty: greeting, echo and line", b"Echo door\r\n> tty\r\nYou said: tty\r\n" in got, repr(got))
    os.write(fd, b"bye\r")
    got = read_until(read, b"Goodbye\r\n")
    check("pty: goodbye", b"Goodbye" in got, repr(got))
    finish(door, "pty")
    os.close(fd)


# What the echo door answers to the line "box", as the local screen shows its code page
# 437 bytes: Python's codec for the box drawing and the accent, the screen's glyphs for
# the form feed and the 0Eh byte.
BOX = ["╔═══╗", "║é♀♫║", "╚░█▓╝"]


def tmux(sock, *args):
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", *args], env=env,
                          capture_output=True, timeout=10)


def test_utf8_telnet_in_tmux():
    port = free_port()
    door, banner = start_door("telnet:%d,utf8" % port)
    check("utf8 telnet: the listener binds loopback", "127.0.0.1 port %d" % port in banner, banner)
    sock = "lines-utf8-%d" % os.getpid()
    tmux(sock, "new-session", "-d", "-x", "80", "-y", "24", "telnet 127.0.0.1 %d" % port)

    def screen_until(text, timeout=10):
        t0 = time.time()
        shown = ""
        while time.time() - t0 < timeout:
            shown = tmux(sock, "capture-pane", "-p").stdout.decode("utf-8", errors="replace")
            if text in shown:
                break
            time.sleep(0.1)
        return shown

    try:
        shown = screen_until("> ")
        check("utf8 telnet: greeting", "Echo door" in shown, shown)
        tmux(sock, "send-keys", "-l", "box")
        tmux(sock, "send-keys", "Enter")
        shown = screen_until(BOX[2])
        rows = [r.rstrip() for r in shown.splitlines()]
        check("utf8 telnet: the door's code page 437 box shows as on the local screen",
              all(line in rows for line in BOX), shown)
        # Typed in UTF-8, held by the door as code page 437: its echo of 82h and CDh is é
        # and ═ only when those are the bytes it holds (the box above shows the way out).
        tmux(sock, "send-keys", "-l", "café ═")
        tmux(sock, "send-keys", "Enter")
        shown = screen_until("You said: café ═")
        check("utf8 telnet: an accented line typed in UTF-8 reaches the door as code page 437",
              "You said: café ═" in shown, shown)
        tmux(sock, "send-keys", "-l", "bye")
        tmux(sock, "send-keys", "Enter")
        finish(door, "utf8 telnet")
    finally:
        tmux(sock, "kill-server")
        if door.poll() is None:
            door.kill()


def test_utf8_descriptor_and_stdio():
    box = "".join(line + "\r\n" for line in BOX).encode()
    # A telnet connection handed down as a descriptor.
    ours, theirs = socket.socketpair()
    env = dict(os.environ, DOS_COM1="fd:%d,telnet,utf8" % theirs.fileno())
    env.pop("DOS_CLOCK", None)
    door = subprocess.Popen([SERTEST, "ECHO"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            pass_fds=[theirs.fileno()])
    theirs.close()

    def read(t):
        ours.settimeout(t)
        try:
            d = ours.recv(4096)
            return d if d else None
        except socket.timeout:
            return b""

    read_until(read, b"> ")
    ours.sendall(b"caf\xc3\xa9\rbox\r")
    got = read_until(read, box)
    check("utf8 fd,telnet: both ways", b"You said: caf\xc3\xa9\r\n" in got and box in got, repr(got))
    ours.sendall(b"bye\r")
    read_until(read, b"Goodbye")
    ours.close()
    finish(door, "utf8 fd,telnet")

    env = dict(os.environ, DOS_COM1="stdio,utf8")
    door = subprocess.Popen([SERTEST, "ECHO"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    os.set_blocking(door.stdout.fileno(), False)

    def read_out(t):
        r, _, _ = select.select([door.stdout], [], [], t)
        return os.read(door.stdout.fileno(), 4096) if r else b""

    door.stdin.write(b"\xe2\x95\x94\xc3\xa9\rbox\rbye\r")
    door.stdin.flush()
    out = read_until(read_out, b"Goodbye")
    check("utf8 stdio: both ways", b"You said: \xe2\x95\x94\xc3\xa9\r\n" in out and box in out, repr(out))
    door.stdin.close()
    finish(door, "utf8 stdio")

    bad = subprocess.run([SERTEST, "ECHO"], env=dict(os.environ, DOS_COM1="tcp:%d,utf-8" % free_port()),
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    check("a line option that does not exist is refused", bad.returncode == 1 and b"utf8" in bad.stderr,
          "exit %s: %r" % (bad.returncode, bad.stderr))


for t in (test_telnet_client, test_pty, test_telnetlib, test_raw_tcp, test_caller_goes, test_stdio,
          test_utf8_telnet_in_tmux, test_utf8_descriptor_and_stdio):
    try:
        t()
    except Exception as e:  # a broken case is a failure, not the end of the suite
        fail(t.__name__, repr(e))
print("lines: %d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
