# tests/dos/farlink.sh: the far linker refuses what it cannot make work across code
# segments, and passes what it can. Small assembly programs of two segments are linked
# with the medium-model script as the dos build links them. Sourced by tests/dos/run.

# far_link NAME SEGMENT0-ASM SEGMENT1-ASM: assembles and links; prints farlink's words.
far_link() {
  local dir="$WORK/farlink/$1"
  mkdir -p "$dir"
  printf '%s\n' '.code16' '.section .text.start, "ax"' '.globl _start' '_start:' "$2" \
    '.section .note.GNU-stack, "", @progbits' > "$dir/seg0.S"
  printf '%s\n' '.code16' '.text' "$3" '.section .note.GNU-stack, "", @progbits' > "$dir/seg1.S"
  gcc -m16 -c "$dir/seg0.S" -o "$dir/seg0.o" && gcc -m16 -c "$dir/seg1.S" -o "$dir/seg1.o" &&
    gcc -m16 -c "$ROOT/pc/dos/farcall.S" -o "$dir/farcall.S.o" || { echo "assembly failed"; return; }
  sed -e 's/@MEDIUM_NAME@/T/' -e 's/@MEDIUM_ROOT_EXCLUDE@/*seg1.o/' \
      -e 's/@MEDIUM_THUNK_DEFAULTS@/PROVIDE(__xthunk_bytes_0 = 0); PROVIDE(__xthunk_bytes_1 = 0);/' \
      -e 's/@MEDIUM_LAST@/.text1/g' -e 's/@MEDIUM_ASSERTS@//' \
      -e 's|@MEDIUM_SEGMENTS@|.text1 0 : AT(ALIGN(LOADADDR(.text0) + SIZEOF(.text0), 16)) { . = 0x20; KEEP(*(.text.farcall.1)) __xtable_1 = .; . += __xtable_bytes; __xthunks_1 = .; . += __xthunk_bytes_1; *seg1.o(.text .text.*) } __seg_lma_1 = LOADADDR(.text1); /DISCARD/ : { *(.text.farcall.*) }|' \
      "$ROOT/pc/dos/medium.ld.in" > "$dir/t.ld"
  if ! ld -m elf_i386 -nostdlib --no-check-sections --gc-sections -L "$ROOT/pc/dos" -q -T "$dir/t.ld" \
       -o "$dir/t.elf" "$dir/seg0.o" "$dir/seg1.o" "$dir/farcall.S.o" 2> "$dir/ld.err"; then
    echo "ld failed: $(cat "$dir/ld.err")"; return
  fi
  if "$ROOT/build/dos/farlink" plan "$dir/t.elf" "$dir/t.room" 2>&1; then
    echo "planned: $(tr '\n' ' ' < "$dir/t.room")"
  fi
}

run_farlink() {
  local cases=(
    # name | first segment | second segment | what farlink must say
    "a call of a routine|calll far_routine|.globl far_routine
.type far_routine, @function
far_routine: retl|planned: --defsym=__xtable_bytes=0 --defsym=__xthunk_bytes_0=9 --defsym=__xthunk_bytes_1=0"
    "a routine's address|movl \$far_routine, %eax|.globl far_routine
.type far_routine, @function
far_routine: retl|planned: --defsym=__xtable_bytes=9"
    "a jump into a routine|calll far_routine + 1|.globl far_routine
.type far_routine, @function
far_routine: nop
retl|lands inside .text1 at 0061h, not on a routine"
    "a call of a label that is no routine|calll far_label|.globl far_label
far_label: retl|not on a routine"
    "a 16-bit address in another segment|movw \$far_label, %ax|.globl far_label
far_label: retl|a 16-bit address in .text1 is used from .text0"
  )
  local c name s0 s1 want got bad=()
  for c in "${cases[@]}"; do
    IFS='|' read -r name s0 s1 want <<< "$(printf '%s' "$c" | tr '\n' '\v')" || true
    s0=$(printf '%s' "$s0" | tr '\v' '\n'); s1=$(printf '%s' "$s1" | tr '\v' '\n')
    got=$(far_link "${name// /_}" "$s0" "$s1" || true)
    [[ $got == *"$want"* ]] || bad+=("$name: want '$want', got '$got'")
  done
  if [ ${#bad[@]} -eq 0 ]; then ok "far linker: crossings it can make pass, the others are refused"
  else fail "far linker" "${bad[@]}"; fi
}
