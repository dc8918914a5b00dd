#!/usr/bin/env bash
# bench/dos_send.sh: the door's output rate to a caller on DOSBox's modem, as a share of
# the line's rate. For each rate, DOSBox runs ANSWER.EXE and then SENDRATE.EXE <rate>;
# a TCP caller on the host times the 65536 bytes between the start and end marks.
#   bench/dos_send.sh [rate...]        (default: 57600 115200)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$ROOT/pc/dos" -B "$ROOT/build/dos" >/dev/null
cmake --build "$ROOT/build/dos" -j2 --target SENDRATE ANSWER DOSRUN >/dev/null
WORK="$(mktemp -d /tmp/dos_send.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
TOOLS="$WORK/tools"
mkdir -p "$TOOLS" "$WORK/home"
cp "$ROOT"/build/dos/bin/{SENDRATE,ANSWER,DOSRUN}.EXE "$TOOLS/"
source "$ROOT/tests/dos/lib.sh"

rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(57600 115200)
for rate in "${rates[@]}"; do
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  rm -f "$TOOLS/READY"
  DOSBOX_SERIAL1="modem listenport:$port" dosbox_conf "mount a $TOOLS" "a:" \
    'A:\DOSRUN.EXE A:\A.OUT A:\A.ERR A:\A.REC A:\ANSWER.EXE 1 30 A:\READY' \
    "A:\\DOSRUN.EXE A:\\S.OUT A:\\S.ERR A:\\S.REC A:\\SENDRATE.EXE $rate"
  HOME="$WORK/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 120 dosbox -conf "$WORK/dosbox.conf" > "$WORK/dosbox.log" 2>&1 &
  box=$!
  for _ in $(seq 300); do [ -f "$TOOLS/READY" ] && break; sleep 0.1; done
  if python3 - "$port" "$rate" <<'PY'
import socket, sys, time
port, rate = int(sys.argv[1]), int(sys.argv[2])
s = socket.create_connection(("127.0.0.1", port), timeout=60)
buf, t0 = b"", None
while b"<<END>>" not in buf:
    d = s.recv(65536)
    if not d:
        break
    buf += d
    if t0 is None and b"<<START>>" in buf:
        t0 = time.time()
        start = buf.index(b"<<START>>") + 9
t1 = time.time()
if t0 is None or b"<<END>>" not in buf:
    print("%6d bit/s: the caller did not get the whole text (%d bytes: %r)" % (rate, len(buf), buf[:80]))
    sys.exit(1)
n = buf.index(b"<<END>>") - start
# Each byte is 10 bits on the line (start, 8 data, stop).
share = n * 10 / (t1 - t0) / rate
print("%6d bit/s: %d bytes in %.2f s, %.0f bytes/s, %.1f%% of the line's rate" % (rate, n, t1 - t0, n / (t1 - t0), 100 * share))
PY
  then :; else echo "$rate bit/s: no result (see $WORK/dosbox.log)"; fi
  wait "$box" || true
done
