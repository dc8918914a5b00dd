#!/usr/bin/env python3
"""tests/serial/modem.py: the caller's side of the DOSBox modem run. Calls DOSBox's
emulated modem on the given port, checks every byte of the 64 KB pattern that SERTEST
MODEM sends, sends a pattern of its own and checks the echo, then hangs up.

Usage: modem.py <port> <seconds to wait for DOSBox> <file that appears when SERTEST waits for the call> [file for what was received]
"""
import os, socket, sys, time

port, wait, ready = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
TOTAL, OWN = 65536, 16384


def pattern(i):
    b = (i * 7 + i // 256) & 0xFF
    return 0x2A if b == 0x2B else b   # DOSBox's modem swallows '+' (its escape sequence)


def call():
    # The modem answers only once the DOS side has set it up: a call before that is lost.
    t0 = time.time()
    while time.time() - t0 < wait:
        if os.path.exists(ready):
            break
        time.sleep(0.2)
    else:
        return None
    while time.time() - t0 < wait:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            time.sleep(0.5)
    return None


s = call()
if s is None:
    print("FAIL modem: SERTEST never waited for a call on DOSBox's modem at port %d" % port)
    sys.exit(1)
s.settimeout(60)
got = bytearray()
try:
    while len(got) < TOTAL:
        chunk = s.recv(65536)
        if not chunk:
            break
        got += chunk
except socket.timeout:
    pass
expected = bytes(pattern(i) for i in range(TOTAL))
if len(sys.argv) > 4:
    open(sys.argv[4], "wb").write(got)
failed = 0
if bytes(got[:TOTAL]) == expected:
    print("ok   modem: 65536 bytes from the DOS side, every one as sent")
else:
    failed += 1
    bad = next((i for i in range(min(len(got), TOTAL)) if got[i] != expected[i]), min(len(got), TOTAL))
    print("FAIL modem: %d bytes received, first difference at %d" % (len(got), bad))
own = bytes((i * 13 + 5) & 0xFF for i in range(OWN))
echo = bytearray(got[TOTAL:])
s.settimeout(30)
for at in range(0, OWN, 1024):
    s.sendall(own[at:at + 1024])
    try:
        while len(echo) < at + 1024:
            chunk = s.recv(65536)
            if not chunk:
                break
            echo += chunk
    except socket.timeout:
        break
if bytes(echo) == own:
    print("ok   modem: %d bytes sent to the DOS side came back as its echo" % OWN)
else:
    failed += 1
    print("FAIL modem: echo of %d bytes came back as %d bytes%s" %
          (OWN, len(echo), "" if len(echo) != OWN else " with differences"))
time.sleep(1)
s.close()
sys.exit(1 if failed else 0)
