# tests/dos/programs.sh: the dos build's own test programs under DOSBox: the run-time
# library (CRTTEST.EXE), its quick exit, the stack's high-water mark, and the startup's
# refusal of DOS 2.

# Runs PROGRAM ARGS through DOSRUN from C:\SUB of a small C: tree (one branch of it deeper
# than DOS allows), with a FAT image as D: that holds RH.TXT, read-only and hidden
# (DOSBox keeps attributes only on images).
run_program() {
  local cdrive="$WORK/programs/c" img="$WORK/programs/d.img"
  rm -rf "$cdrive"
  mkdir -p "$cdrive/SUB/DEEP/DIRNAME0/DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6"
  rm -f "$TOOLS"/R.* "$img"
  mkfs.fat -C "$img" 1440 >/dev/null
  printf 'x' > "$WORK/programs/RH.TXT"
  mcopy -i "$img" "$WORK/programs/RH.TXT" ::/RH.TXT
  mattrib -i "$img" +r +h ::/RH.TXT
  dosbox_run "mount a $TOOLS" "mount c $cdrive" "imgmount d $img -t floppy" "c:" 'cd \SUB' \
    "A:\\DOSRUN.EXE A:\\R.OUT A:\\R.ERR A:\\R.REC A:\\$*" || true
}

record_field() { sed -n "s/^$1 \\(.*\\)\\r\$/\\1/p" "$TOOLS/R.REC" 2>/dev/null; }

run_programs() {
  mkdir -p "$WORK/programs"
  run_program 'CRTTEST.EXE one "two three" four'
  local summary
  summary=$(grep -a '^crt: ' "$TOOLS/R.OUT" | tr -d '\r' || true)
  local tail_want=$'exit-time: second\r\nexit-time: first\r\ndestructor\r'
  if [ "$(record_field exit)" = 0 ] && [[ $summary == *" 0 failed" ]] &&
     [ "$(tail -n 3 "$TOOLS/R.OUT")" = "$tail_want" ] &&
     [ "$(cat "$TOOLS/R.ERR")" = $'Invalid command line option:: Invalid argument\r' ] &&
     [ -n "$(record_field before)" ] && [ "$(record_field before)" = "$(record_field after)" ]; then
    ok "run-time library: $summary"
  else
    fail "run-time library" "exit $(record_field exit); $(record_field before) / $(record_field after)" \
      "$(cat -A "$TOOLS/R.OUT" 2>/dev/null)" "stderr: $(cat -A "$TOOLS/R.ERR" 2>/dev/null)"
  fi

  run_program 'CRTTEST.EXE quick'
  if [ "$(record_field exit)" = 7 ] && [ -f "$TOOLS/R.OUT" ] && [ ! -s "$TOOLS/R.OUT" ]; then
    ok "quick exit: code 7, no exit-time list, buffered output not written"
  else
    fail "quick exit" "exit $(record_field exit)" "$(cat -A "$TOOLS/R.OUT" 2>/dev/null)"
  fi

  # A known depth: the buffer's bytes plus at most a few hundred for the frames above it.
  local depth=3000 used
  rm -f "$TOOLS/S.LOG"
  dosbox_run "mount a $TOOLS" "set STACKLOG=A:\\S.LOG" "A:\\CRTTEST.EXE stack $depth" \
    "set STACKLOG=A:\\STACK.LOG" || true
  used=$(tr -d '\r' < "$TOOLS/S.LOG" 2>/dev/null | awk '$1 ~ /CRTTEST.EXE$/ && $2 == "stack" { print $3 }')
  if [ -n "$used" ] && [ "$used" -ge "$depth" ] && [ "$used" -lt $((depth + 600)) ]; then
    ok "stack high-water mark: $used bytes after a $depth-byte buffer"
  else
    fail "stack high-water mark" "want $depth to $((depth + 599)) bytes, got '${used}': $(cat -A "$TOOLS/S.LOG" 2>/dev/null)"
  fi

  # Code over two segments (FARTEST.EXE): crossing calls, routine pointers, vectors.
  run_program 'FARTEST.EXE'
  summary=$(grep -a '^far: ' "$TOOLS/R.OUT" | tr -d '\r' || true)
  if [ "$(record_field exit)" = 0 ] && [[ $summary == *" 0 failed" ]] &&
     [ "$(tail -n 1 "$TOOLS/R.OUT")" = $'exit-time: second segment\r' ] &&
     [ -n "$(record_field before)" ] && [ "$(record_field before)" = "$(record_field after)" ]; then
    ok "two code segments: $summary"
  else
    fail "two code segments" "exit $(record_field exit); $(record_field before) / $(record_field after)" \
      "$(cat -A "$TOOLS/R.OUT" 2>/dev/null)"
  fi
  # 100 nested crossings fit the crossing stack; 200 end the program with a message.
  run_program 'FARTEST.EXE deep 100'
  local deep_ok=$(record_field exit)/$(tr -d '\r' < "$TOOLS/R.OUT")
  run_program 'FARTEST.EXE deep 200'
  if [ "$deep_ok" = "0/depth 100" ] && [ "$(record_field exit)" = 255 ] &&
     [ "$(cat "$TOOLS/R.OUT")" = $'Calls between code segments nested too deep.\r' ]; then
    ok "crossings nest 100 deep; too deep ends the program with code 255"
  else
    fail "nested crossings" "depth 100: $deep_ok; depth 200: exit $(record_field exit)" "$(cat -A "$TOOLS/R.OUT" 2>/dev/null)"
  fi

  rm -f "$TOOLS"/V.*
  dosbox_run "mount a $TOOLS" "a:" "ver set 2 11" 'A:\HELLO.EXE > A:\V.OUT' \
    'if errorlevel 1 echo refused > A:\V.EL' "ver set 5 0" || true
  if [ "$(cat "$TOOLS/V.OUT" 2>/dev/null)" = $'This program needs DOS 3.0 or later.\r' ] &&
     grep -q refused "$TOOLS/V.EL" 2>/dev/null; then
    ok "startup refuses DOS 2 with a message and exit code 1"
  else
    fail "startup under DOS 2" "$(cat -A "$TOOLS/V.OUT" 2>/dev/null)"
  fi
}
