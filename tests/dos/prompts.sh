# tests/dos/prompts.sh: line reading, number and date texts, @-macros and the display of
# text files under DOSBox (PROMPTS.EXE writes its own files and reports what it saw).

run_prompts() {
  run_program 'PROMPTS.EXE'
  local want got
  want=$(cat <<'WANT'
size 4: [ABC]0 [DEF]0 []0 [G]0 [H^J]0 [CD]1 []-1
seek 4 [EF]0
size 80: [ABCDEF]0 [G]0 [H^J]0 [CD]1 []-1
seek 4 [EF]0
commas 0 999 1,200,000
days 01-01-90 01-01-92 02-29-92 00-00-00
row 0: in @CLS@Ann
row 1: in @CLS@Ann
row 2: in @CLS@Ann
row 3: in @CLS@Ann
row 4: %SELF
row 5: out
row 6: out
row 7: out
row 8: out
row 9: news for level 10 in colour
results 0 0 -2 attr 1F
WANT
)
  got=$(tr -d '\r' < "$TOOLS/R.OUT" 2>/dev/null || true)
  if [ "$(record_field exit)" = 0 ] && [ "$got" = "$want" ]; then
    ok "prompts: line reading, texts, macros and text files with a bounded include"
  else
    fail "prompts" "exit $(record_field exit)" "$(diff <(echo "$want") <(echo "$got"))"
  fi
}
