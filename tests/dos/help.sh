# tests/dos/help.sh: the door's usage on DOS: ONELINER.EXE /? and /h print the same usage as
# the host build's oneliner --help (under DOS's name for the program) on standard output with
# exit code 0; a wrong option prints what is wrong and the usage on the error stream, exit
# code 99. GLEANER.EXE's /? is a scenario of tests/cases/gleaner_scenarios.txt.
run_help() {
  local want="$WORK/help.want" name
  "$ROOT/build/host/bin/oneliner" --help > "$WORK/help.host"
  local asked
  for asked in '/?' '/h'; do
    run_program "ONELINER.EXE $asked"
    name=$(sed -n '1s/^usage: \([^ ]*\) .*/\1/p' "$TOOLS/R.OUT" | tr -d '\r')
    sed "1s/^usage: oneliner /usage: $name /" "$WORK/help.host" > "$want.txt"
    crlf "$want.txt" > "$want"
    if [ "$(record_field exit)" = 0 ] && [[ $name == ONELINER* ]] && cmp -s "$want" "$TOOLS/R.OUT" && [ ! -s "$TOOLS/R.ERR" ]; then
      ok "ONELINER.EXE $asked: the usage on standard output, exit 0"
    else
      fail "ONELINER.EXE $asked" "exit $(record_field exit)" \
        "$(diff <(cat -A "$want") <(cat -A "$TOOLS/R.OUT") || true)" "stderr: $(cat -A "$TOOLS/R.ERR" 2>/dev/null)"
    fi
  done
  run_program 'ONELINER.EXE /x'
  if [ "$(record_field exit)" = 99 ] && [ ! -s "$TOOLS/R.OUT" ] &&
     [ "$(head -n 1 "$TOOLS/R.ERR")" = $'unknown option /x\r' ] && sed -n 2p "$TOOLS/R.ERR" | grep -q '^usage: ONELINER'; then
    ok "ONELINER.EXE /x: the usage on the error stream, exit 99"
  else
    fail "ONELINER.EXE /x" "exit $(record_field exit)" "stdout: $(cat -A "$TOOLS/R.OUT" 2>/dev/null)" \
      "stderr: $(cat -A "$TOOLS/R.ERR" 2>/dev/null)"
  fi
}
