# tests/dos/handlers.sh: the break and critical-error handlers, Exec and the shell, and the
# caller log's lines under DOSBox (HANDLERS.EXE reports what it saw).

run_handlers() {
  run_program 'HANDLERS.EXE'
  local want got
  want=$(cat <<'WANT'
before: DOS's
installed: runtime's
INT 23h and INT 1Bh returned
critical 02: answer 3, code 2, action 2, registers kept
critical 00: answer 3, code 0, action 4, registers kept
critical 24: answer 1, code 119, action 119, registers kept
child: 1Bh as before the door
exec: 42
after the child: runtime's
comspec: the command ran
missing: -1 Path or filename not found!
after the shell: runtime's
restored: DOS's
reinstalled: runtime's
done
WANT
)
  got=$(tr -d '\r' < "$TOOLS/R.OUT" 2>/dev/null || true)
  if [ "$(record_field exit)" = 0 ] && [ "$got" = "$want" ]; then
    ok "handlers: vectors in place, around a child and restored; Exec's exit code; COMMAND.COM /C"
  else
    fail "handlers" "exit $(record_field exit)" "$(diff <(echo "$want") <(echo "$got"))"
  fi

  # The same lines as the host build writes them: 62 characters and CR LF each.
  local line long
  long=0123456789012345678901234567890123456789012345678901234567890123456789
  line() { printf '%-62.62s\r\n' "$1"; }
  if cmp -s <({ line 'Caller log line from DOS'; line ''; line '      Indented line'; line "$long"; }) \
            "$TOOLS/CALLER.LOG"; then
    ok "caller log: 64-byte lines, both styles, cut at 62"
  else
    fail "caller log" "$(od -c "$TOOLS/CALLER.LOG" 2>/dev/null | head -20)"
  fi
}
