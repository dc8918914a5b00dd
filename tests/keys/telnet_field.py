#!/usr/bin/env python3
"""tests/keys/telnet_field.py: the netkit telnet client, on a pseudo terminal as a caller
would use it, types into the line editor's fields of the keys program on the virtual
PC's COM1: cursor keys, insert (Ctrl-V), DEL and Ctrl-G in a field with a default, and a
masked field. Checks the answers and that the secret never reached the caller's screen.

Usage: telnet_field.py <path of the host build's keys program>
"""
import os, pty, re, select, socket, subprocess, sys, time

KEYS = os.path.abspath(sys.argv[1])
failed = 0


def check(name, cond, why=""):
    global failed
    if cond:
        print("ok   keys: " + name)
    else:
        failed += 1
        print("FAIL keys: %s: %s" % (name, why))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


port = free_port()
env = dict(os.environ, DOS_COM1="telnet:%d" % port)
env.pop("DOS_CLOCK", None)
door = subprocess.Popen([KEYS], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
banner = b""
t0 = time.time()
while b"waiting" not in banner and time.time() - t0 < 10:
    r, _, _ = select.select([door.stderr], [], [], 0.5)
    if r:
        banner += os.read(door.stderr.fileno(), 200)

pid, fd = pty.fork()
if pid == 0:
    os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])


def read_until(want, timeout=10):
    data = b""
    t0 = time.time()
    while want not in data and time.time() - t0 < timeout:
        r, _, _ = select.select([fd], [], [], 0.2)
        if not r:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def type_keys(keys):
    # One key at a time, as a person types.
    for k in keys:
        os.write(fd, k)
        time.sleep(0.05)


RIGHT, LEFT, END = b"\x1b[C", b"\x1b[D", b"\x1b[K"
screen = read_until(b"abcd")
check("the field shows its default", b"Name? (" in screen and b"abcd" in screen, repr(screen))
# Right, Left, End and Ctrl-W only move; then Right twice, insert on, X, DEL deletes at the
# cursor, Left, Ctrl-G deletes the X again, Z goes in (insert is still on).
type_keys([RIGHT, LEFT, END, b"\x17", RIGHT, RIGHT, b"\x16", b"X", b"\x7f", LEFT, b"\x07", b"Z", b"\r"])
screen += read_until(b"Password? (")
check("the second field comes", b"Password? (" in screen, repr(screen[-200:]))
type_keys([bytes([c]) for c in b"s3cret"] + [LEFT, LEFT, b"\x07", b"\r"])
screen += read_until(b"closed by foreign host")
want = b"Answers: [abZd] [s3crt]"
check("the answers reach the caller", want in screen, repr(screen[-300:]))
field = re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", screen.split(b"Password? (")[-1].split(b"Answers")[0])
check("the masked field echoed dots only", b"......" in field and not any(c in field for c in b"s3cret"),
      repr(field))
os.waitpid(pid, 0)
os.close(fd)
try:
    out, err = door.communicate(timeout=10)
    rc = door.returncode
except subprocess.TimeoutExpired:
    door.kill()
    out, rc = b"", "still running"
check("the program's own answers", out == want + b"\n", repr(out))
check("the program ends with code 0 after the hang-up", rc == 0, "exit %s" % rc)
sys.exit(1 if failed else 0)
