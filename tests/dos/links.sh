# tests/dos/links.sh: GLEANER.EXE never opens the door, so it links none of the routines
# that only an open door reaches (through door_hooks): the board's texts and the text
# display, the caller log's writer, the port layer and the UART, the caller's side of the
# key loop, the line editor and the page pause.
# Sourced by tests/dos/run, which sets ROOT.

DOOR_ONLY='prompt_show|prompt_read|display_file|macro_print|caller_log_write|port_send|port_wait_ticks|port_open|uart_[a-z_]+|key_poll_remote|edit_field|prompt_input|more_prompt|token_split|attr_to_ansi'

run_links() {
  local elf="$ROOT/build/dos/GLEANER.elf" code
  local -a linked
  mapfile -t linked < <(nm -C "$elf" | awk '$2 == "T" || $2 == "t" { $1 = ""; $2 = ""; sub(/^  /, ""); print }' \
           | grep -E "^($DOOR_ONLY)\(" || true)
  code=$(grep -oE 'GLEANER\.EXE: .*code [0-9]+ bytes' "$ROOT/build/dos/build.log" | grep -oE '[0-9]+ bytes$' || true)
  if [ ${#linked[@]} -eq 0 ]; then
    ok "links: GLEANER.EXE links no door-only routine (code ${code:-?})"
  else
    fail "links: GLEANER.EXE links door-only routines" "${linked[@]}"
  fi
}

# The runtime's floors in the dos build: no object of a floor's archives uses a symbol that
# only a higher floor's archives define (tools/check_floors.py reads them with nm).
run_floors() {
  local out
  if out=$(python3 "$ROOT/tools/check_floors.py" --objects "$ROOT/build/dos" 2>&1); then
    ok "links: no call runs up between the runtime's floors in the dos build"
  else
    fail "links: a call runs up between the runtime's floors in the dos build" "$out"
  fi
}
