# tests/dos/modem.sh: the board's side of a modem call under DOSBox. ANSWER.EXE puts
# DOSBox's modem (serial1=modem listenport:N) in auto-answer and waits; a caller on the
# host connects over TCP; ANSWER ends with the call standing and the batch starts the
# stand-in door MODEMIO.EXE, which greets the caller, echoes a line and sees the caller
# hang up. Sourced by tests/dos/run.

# A TCP port on which nothing listens.
free_port() {
  local p
  for _ in $(seq 20); do
    p=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo 23456
}

run_modem() {
  local port greeting echo_line t0 t1
  port=$(free_port)
  rm -f "$TOOLS"/A.* "$TOOLS"/M.* "$TOOLS/READY"
  DOSBOX_SERIAL1="modem listenport:$port" dosbox_conf "mount a $TOOLS" "a:" \
    'A:\DOSRUN.EXE A:\A.OUT A:\A.ERR A:\A.REC A:\ANSWER.EXE 1 30 A:\READY' \
    'A:\DOSRUN.EXE A:\M.OUT A:\M.ERR A:\M.REC A:\MODEMIO.EXE'
  t0=$(date +%s%N)
  HOME="$WORK/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 90 dosbox -conf "$WORK/dosbox.conf" > "$WORK/dosbox.log" 2>&1 &
  local dosbox=$!

  # The caller dials once the modem waits: DOSBox drops a call while DTR is down.
  for _ in $(seq 300); do [ -f "$TOOLS/READY" ] && break; sleep 0.1; done
  if [ -f "$TOOLS/READY" ] && exec 3<>"/dev/tcp/127.0.0.1/$port"; then
    IFS= read -r -t 20 -u 3 greeting || true
    printf 'my line\r' >&3
    IFS= read -r -t 20 -u 3 echo_line || true
    sleep 1
    exec 3>&-                      # the caller hangs up
  fi
  wait "$dosbox" || true
  t1=$(date +%s%N)

  local a_exit m_exit problems=()
  a_exit=$(sed -n 's/^exit \([0-9]*\).*/\1/p' "$TOOLS/A.REC" 2>/dev/null)
  m_exit=$(sed -n 's/^exit \([0-9]*\).*/\1/p' "$TOOLS/M.REC" 2>/dev/null)
  [ "$a_exit" = 0 ] || problems+=("ANSWER.EXE exit '$a_exit':" "$(cat -A "$TOOLS/A.OUT" "$TOOLS/A.ERR" 2>/dev/null)")
  grep -aq '^modem: CONNECT' "$TOOLS/A.OUT" 2>/dev/null || problems+=("no CONNECT from the modem")
  [ "$greeting" = $'hello caller\r' ] || problems+=("the caller's greeting: '$greeting'")
  [ "$echo_line" = $'you said: my line\r' ] || problems+=("the echo: '$echo_line'")
  [ "$m_exit" = 0 ] && [ "$(tr -d '\r' < "$TOOLS/M.OUT")" = $'carrier at start\ncaller said: my line\ncarrier lost' ] ||
    problems+=("MODEMIO.EXE exit '$m_exit':" "$(cat -A "$TOOLS/M.OUT" 2>/dev/null)")
  if [ ${#problems[@]} -eq 0 ]; then
    ok "modem call: answered, the door got the call, line both ways, hang-up seen (DOSBox run $(( (t1 - t0) / 1000000 )) ms)"
  else
    fail "modem call" "${problems[@]}"
  fi
}

# ANSWER.EXE without a caller, on a port that is not there, and with a bad port number.
run_answer_errors() {
  local port
  port=$(free_port)
  rm -f "$TOOLS"/A*.REC "$TOOLS"/A*.OUT "$TOOLS"/A*.ERR
  DOSBOX_SERIAL1="modem listenport:$port" dosbox_run "mount a $TOOLS" "a:" \
    'A:\DOSRUN.EXE A:\A1.OUT A:\A1.ERR A:\A1.REC A:\ANSWER.EXE 1 2' \
    'A:\DOSRUN.EXE A:\A2.OUT A:\A2.ERR A:\A2.REC A:\ANSWER.EXE 3 2' \
    'A:\DOSRUN.EXE A:\A3.OUT A:\A3.ERR A:\A3.REC A:\ANSWER.EXE 5' || true
  # exit code / the last line the program wrote (the no-call line on stdout, errors on stderr)
  result() { echo "$(sed -n 's/^exit \([0-9]*\).*/\1/p' "$TOOLS/A$1.REC" 2>/dev/null)/$(tail -n 1 "$TOOLS/A$1.$2" 2>/dev/null | tr -d '\r')"; }
  local got=("$(result 1 OUT)" "$(result 2 ERR)" "$(result 3 ERR)")
  local want=("1/no call" "3/ANSWER: there is no COM3" "3/usage: ANSWER [PORT 1-4 [SECONDS 1-3600 [READYFILE]]]")
  if [ "${got[*]}" = "${want[*]}" ]; then
    ok "ANSWER.EXE: no call in time (1), no such port (3), bad arguments (3)"
  else
    fail "ANSWER.EXE errors" "want: ${want[*]}" "got:  ${got[*]}"
  fi
}
