"""What the end-to-end suites share: the other side of a pseudo-terminal (a real telnet
client as the caller, or a door's sysop console), a free loopback port for a caller to come
on, and the runner of a suite's tests. Used by the door, boards, kit and DOSBox suites."""
import os
import pty
import select
import signal
import socket
import sys
import threading
import time


def run_suite(title, tests, chosen_from, errors=(AssertionError,)):
    """Runs the tests (all, or those named in the environment variable `chosen_from`,
    separated by commas), one "ok"/"FAIL" line each; exits 1 when one failed."""
    chosen = [t for t in os.environ.get(chosen_from, "").split(",") if t]
    failures = []
    for test in tests:
        if chosen and test.__name__ not in chosen:
            continue
        start = time.time()
        try:
            test()
            print("ok   %s (%.1f s)" % (test.__name__, time.time() - start), flush=True)
        except errors as e:
            print("FAIL %s: %s" % (test.__name__, e), flush=True)
            failures.append(test.__name__)
    if failures:
        print("%s failed: %s" % (title, ", ".join(failures)))
        sys.exit(1)
    print("%s: all passed" % title)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Terminal:
    def __init__(self, fd, pid=None):
        self.fd, self.pid = fd, pid
        self.seen = b""
        # What a failed expect adds to its message (the door's error stream, say).
        self.more = lambda: ""

    @classmethod
    def telnet(cls, port):
        pid, fd = pty.fork()
        if pid == 0:
            os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])
        return cls(fd, pid)

    def _read(self, timeout):
        """What the other side wrote within `timeout`: b"" for nothing yet, None once closed."""
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return b""
        try:
            return os.read(self.fd, 65536) or None
        except OSError:
            return None

    def expect(self, pattern, timeout=20):
        end = time.time() + timeout
        while pattern not in self.seen:
            left = end - time.time()
            data = self._read(min(left, 0.2)) if left > 0 else b""
            if left <= 0 or data is None:
                raise AssertionError("%s %r; saw %r%s" % ("never saw" if left <= 0 else "the line closed before",
                                                         pattern, self.seen[-600:], self.more()))
            self.seen += data

    def drain(self, timeout=3):
        """Takes in what comes for `timeout` seconds, or until the other side closes."""
        end = time.time() + timeout
        while time.time() < end:
            data = self._read(0.1)
            if data is None:
                return
            self.seen += data

    def drain_in_background(self):
        """A console nobody reads would block the door: read it on until it closes."""
        def run():
            while self._read_on():
                pass
        threading.Thread(target=run, daemon=True).start()

    def _read_on(self):
        data = self._read(0.2)
        if data is None:
            return False
        self.seen += data
        return True

    def send(self, data):
        os.write(self.fd, data)

    def type(self, data):
        """Key by key: the PC's keyboard queue holds 15 keys."""
        for i in range(len(data)):
            os.write(self.fd, data[i:i + 1])
            time.sleep(0.02)

    def close(self):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        try:
            os.close(self.fd)
        except OSError:
            pass
