#!/usr/bin/env python3
"""tests/keys/telnet_field.py: real clients in tmux type into the line editor's fields of
the keys program on the virtual PC's COM1, with the keys a person presses: Home, End,
Insert, Delete, Backspace and the arrows, once with the terminal's cursor keys in normal
mode (ESC [ A) and once in application mode (ESC O A, after ESC [ ? 1 h; there Home and
End as xterm sends them, ESC O H and ESC O F). The clients:
the netkit telnet client (Debian's telnet-ssl), inetutils telnet, and nc on a raw line,
whose terminal ends a line with LF. Checks the answers the program got and that the
masked field's secret never reached the caller's screen.

Usage: telnet_field.py <path of the host build's keys program>
"""
import os, shutil, socket, subprocess, sys, time

KEYS = os.path.abspath(sys.argv[1])
TMUX = ["tmux", "-L", "keys-%d" % os.getpid(), "-f", "/dev/null"]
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


def tmux(*args):
    return subprocess.run(TMUX + list(args), capture_output=True, text=True).stdout


def screen():
    return tmux("capture-pane", "-p", "-t", "keys")


def wait_screen(text, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        shown = screen()
        if text in shown:
            return shown
        time.sleep(0.05)
    return screen()


# tmux sends Home and End as ESC [ 1 ~ and ESC [ 4 ~ in both modes; in application
# mode the keys are pressed as xterm sends them there, ESC O H and ESC O F.
XTERM_APPLICATION = {"Home": "=\x1bOH", "End": "=\x1bOF"}


def press(keys, application):
    # One key at a time, as a person types: tmux sends each as its terminal would.
    for k in keys:
        if application:
            k = XTERM_APPLICATION.get(k, k)
        tmux("send-keys", "-t", "keys", *(["-l", k[1:]] if k.startswith("=") else [k]))
        time.sleep(0.08)


# The name field starts as "abcd". End, Backspace: "abc"; Home, Right, Insert on, X:
# "aXbc"; Delete takes the b: "aXc"; Left twice and Z (insert still on): "ZaXc"; Up and
# Down do nothing in a field.
NAME_KEYS = ["End", "BSpace", "Home", "Right", "IC", "=X", "DC", "Left", "Left", "=Z", "Up", "Down", "Enter"]
NAME_WANT = "ZaXc"
# The masked field: s3cret, Left twice, Delete: "s3crt"; End, Backspace: "s3cr".
SECRET_KEYS = ["=s3cret", "Left", "Left", "DC", "End", "BSpace", "Enter"]
SECRET_WANT = "s3cr"

CLIENTS = [
    ("netkit telnet", "telnet", "telnet-ssl 127.0.0.1 %d"),
    ("inetutils telnet", "telnet", "inetutils-telnet 127.0.0.1 %d"),
    # A raw line: the terminal sends each key at once and ends a line with LF.
    ("nc", "tcp", "stty -icanon -echo; exec nc 127.0.0.1 %d"),
]


def run(client, line, command, application):
    name = "%s, %s cursor keys" % (client, "application" if application else "normal")
    port = free_port()
    env = dict(os.environ, DOS_COM1="%s:%d" % (line, port))
    env.pop("DOS_CLOCK", None)
    door = subprocess.Popen([KEYS], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        time.sleep(0.3)
        mode = "printf '\\033[?1h'; " if application else "printf '\\033[?1l'; "
        tmux("new-session", "-d", "-s", "keys", "-x", "100", "-y", "30", mode + command % port)
        shown = wait_screen("abcd")
        check(name + ": the field shows its default", "Name? (" in shown and "abcd" in shown, shown)
        flag = tmux("display-message", "-p", "-t", "keys", "#{keypad_cursor_flag}").strip()
        check(name + ": the terminal's cursor mode", flag == ("1" if application else "0"), flag)
        press(NAME_KEYS, application)
        shown = wait_screen("Password? (")
        press(SECRET_KEYS, application)
        shown = wait_screen("Answers:")
        want = "Answers: [%s] [%s]" % (NAME_WANT, SECRET_WANT)
        check(name + ": the caller sees the answers", want in shown, shown)
        field = shown.split("Password? (")[-1].split("Answers")[0]
        check(name + ": the masked field showed dots only",
              "...." in field and not any(c in field for c in "s3cret"), field)
        try:
            out, err = door.communicate(timeout=10)
            rc = door.returncode
        except subprocess.TimeoutExpired:
            door.kill()
            out, err, rc = b"", b"", "still running"
        check(name + ": the program's answers", out.decode() == want + "\n", repr(out))
        check(name + ": the program ends with code 0", rc == 0, "exit %s %r" % (rc, err[-300:]))
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
        tmux("kill-server")


for tool in ("tmux", "telnet-ssl", "inetutils-telnet", "nc"):
    if not shutil.which(tool):
        print("FAIL keys: %s is not installed (tests/keys/packages)" % tool)
        sys.exit(1)
for client, line, command in CLIENTS:
    for application in (False, True):
        run(client, line, command, application)
sys.exit(1 if failed else 0)
