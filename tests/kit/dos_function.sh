#!/usr/bin/env bash
# tests/kit/dos_function.sh: the kit's DOS parts, installed, make an author's doors.
#
# Builds the dos parts of the kit (pc/dos) into a temporary build, installs them with
# DESTDIR under the prefix /usr (a multiarch libdir on Debian, and an include directory
# that is also the build machine's), and checks that nothing went outside DESTDIR. Then
# builds the doors of tests/kit/dosfixture against the installed DoorKitDos.cmake alone:
# in one code segment and in two (a room of the runtime and one of the door's own files
# in the second), with the author's build type; that their sizes are printed; that a door
# whose code passes 64 KB fails with the segment's message; and that a segment naming
# what is neither a room nor one of the door's files is refused when configuring. Last,
# the top-level build installs the same parts, to the prefix given at install time.
#
#   tests/kit/dos_function.sh [<installed kit>]
#
# With an installed kit's prefix, the doors include its headers; without, copies of the
# tree's written as the kit's.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d "${TMPDIR:-/tmp}/dos_function.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# --- the kit's dos parts, installed under DESTDIR -------------------------------------
dest=$work/dest
cmake -S pc/dos -B "$work/kit" -DCMAKE_INSTALL_PREFIX=/usr -DDOS_PROGRAMS=OFF >/dev/null
cmake --build "$work/kit" -j "$jobs" >/dev/null
DESTDIR=$dest cmake --install "$work/kit" >"$work/install.log"
# Every file the install names went under DESTDIR, and is there.
outside=$(sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$work/install.log" | grep -v "^$dest/" || true)
missing=$(while read -r f; do [ -e "$dest$f" ] || echo "$f"; done <"$work/kit/install_manifest.txt")
if [ -n "$outside$missing" ] || [ ! -s "$work/kit/install_manifest.txt" ]; then
  fail "install outside DESTDIR: ${outside:-none}; not under DESTDIR: ${missing:-none}"
else
  pass "install: $(wc -l <"$work/kit/install_manifest.txt") files, all under DESTDIR"
fi
module=$(find "$dest" -name DoorKitDos.cmake -path "*/cmake/DoorKit/*")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$work/kit/CMakeCache.txt")
libexecdir=$(sed -n 's/^CMAKE_INSTALL_LIBEXECDIR:PATH=//p' "$work/kit/CMakeCache.txt")
for f in "$libdir/cmake/DoorKit/DoorKitDos.cmake" "$libdir/doorkit/dos/dos_start.o" \
         "$libdir/doorkit/dos/dos_farcall.o" "$libdir/doorkit/dos/libdos_pc.a" \
         "$libdir/doorkit/dos/libdos_door_core.a" "$libdir/doorkit/dos/libdos_door_console_output.a" \
         "$libdir/doorkit/dos/dos.ld" "$libdir/doorkit/dos/dos_data.ld" \
         "$libdir/doorkit/dos/medium.ld.in" "$libdir/doorkit/dos/include/stdio.h" \
         "$libexecdir/doorkit/mzwrite" "$libexecdir/doorkit/farlink"; do
  [ -f "$dest/usr/$f" ] || fail "not installed: /usr/$f"
done
[ -x "$dest/usr/$libexecdir/doorkit/farlink" ] || fail "farlink is not a program"

# The runtime's headers as the kit has them (<doorkit/doorlib/...>); beside them the build
# machine's own stdio.h and string.h, which must not be taken for the DOS ones.
inc=$dest/usr/include
mkdir -p "$inc"
if [ -n "${1:-}" ] && [ -d "$1/include/doorkit/doorlib" ]; then
  cp -r "$1/include/doorkit" "$inc/doorkit"
elif [ ! -d "$inc/doorkit/doorlib" ]; then
  (cd "$root" && find doorlib pc -name '*.h') | while read -r h; do
    mkdir -p "$inc/doorkit/$(dirname "$h")"
    sed -e 's|#include "doorlib/|#include "doorkit/doorlib/|' -e 's|#include "pc/|#include "doorkit/pc/|' \
      "$root/$h" >"$inc/doorkit/$h"
  done
fi
for h in stdio.h string.h; do
  printf '#error "the build machine'"'"'s %s was taken for the DOS one"\n' "$h" >"$inc/$h"
done

# --- the fixture's doors against the installed module ---------------------------------
# A copy of the fixture, away from this tree, so that no path leads back into it.
cp -r tests/kit/dosfixture "$work/fixture"
configure() { # build directory, further options...
  local b=$1; shift
  cmake -S "$work/fixture" -B "$b" -DCMAKE_PREFIX_PATH="$dest/usr" "$@"
}
fb=$work/fixture-build
if ! configure "$fb" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIXTURE_OVERSIZE=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  fail "the fixture does not configure against the installed kit"
  echo "dos_function: $failures failure(s)" >&2; exit 1
fi
if grep -q "$root" "$fb/CMakeCache.txt" "$module"; then
  fail "the fixture's build leads into the tree ($root)"
fi
if cmake --build "$fb" -j "$jobs" --target HELLO HELLOM >"$work/build.log" 2>&1; then
  pass "HELLO and HELLOM build (RelWithDebInfo, an unused variable, no -Werror)"
  grep -E '^HELLOM?(\.EXE|\.elf):' "$work/build.log"
else
  cat "$work/build.log" >&2; fail "the fixture's doors do not build"
fi
for exe in "$fb/HELLO.EXE" "$fb/out/HELLOM.EXE"; do
  if [ "$(head -c 2 "$exe" 2>/dev/null)" = MZ ]; then pass "$(basename "$exe") is an MZ executable"
  else fail "$exe is missing or not an MZ executable"; fi
done
grep -Eq '^HELLO\.EXE: [0-9]+ bytes; code [0-9]+ bytes of 64 KB; data [0-9]+ bytes' "$work/build.log" \
  && pass "HELLO's sizes printed" || fail "HELLO's code and data sizes not printed"
grep -Eq '^HELLOM\.EXE: [0-9]+ bytes; code [0-9]+ bytes in segments, [0-9]+ relocations; data [0-9]+ bytes' "$work/build.log" \
  && grep -Eq '^HELLOM\.elf: code segment 1: [0-9]+ bytes of 64 KB' "$work/build.log" \
  && pass "HELLOM's sizes printed, two segments" || fail "HELLOM's segment sizes not printed"

# What went into HELLOM's second segment: greet.cpp and the rooms named, and main and the
# rest of the runtime stayed in the first.
seg_of() { # map file, pattern of an input file: the output section holding its code
  awk -v pat="$2" '
    /^[^ ]/ { sec = ($1 ~ /^\.text[0-9]+$/) ? $1 : "" ; split_name = 0; next }
    sec == "" { next }
    /^ \.text[^ ]*$/ { split_name = 1; next }
    split_name && NF == 3 && $1 ~ /^0x/ { size = $2; file = $3 }
    !split_name && /^ \.text/ && NF >= 4 { size = $3; file = $4 }
    { split_name = 0 }
    file != "" && size != "0x0" && file ~ pat { print sec; exit }
    { file = "" }' "$1"
}
map=$fb/HELLOM.map
[ "$(seg_of "$map" 'greet\.cpp\.o')" = .text1 ] && pass "greet.cpp in segment 1" \
  || fail "greet.cpp is not in segment 1 of HELLOM ($(seg_of "$map" 'greet\.cpp\.o'))"
[ "$(seg_of "$map" 'libdos_door_console_output\.a')" = .text1 ] && pass "doorlib/console/output in segment 1" \
  || fail "doorlib/console/output is not in segment 1 of HELLOM"
[ "$(seg_of "$map" 'libdos_door_board_prompts\.a')" = .text1 ] && pass "doorlib/board/prompts in segment 1" \
  || fail "doorlib/board/prompts is not in segment 1 of HELLOM"
for f in 'door\.cpp\.o' 'libdos_door_console_input\.a' 'libdos_pc\.a'; do
  [ "$(seg_of "$map" "$f")" = .text0 ] && pass "$f in segment 0" || fail "$f is not in segment 0 of HELLOM"
done

# The build type's -O2 -g change no byte of the DOS code.
pb=$work/plain-build
configure "$pb" >/dev/null 2>&1 && cmake --build "$pb" -j "$jobs" --target HELLO HELLOM >/dev/null 2>&1 \
  || fail "the fixture does not build without a build type"
if cmp -s "$fb/HELLO.EXE" "$pb/HELLO.EXE" && cmp -s "$fb/out/HELLOM.EXE" "$pb/out/HELLOM.EXE"; then
  pass "RelWithDebInfo makes the same EXEs as no build type"
else
  fail "the build type changes the DOS code"
fi

# Past 64 KB the link fails and says which segment.
while IFS='|' read -r target message; do
  if cmake --build "$fb" --target "$target" >"$work/$target.log" 2>&1; then
    fail "$target built though its code passes 64 KB"
  elif grep -qF "$message" "$work/$target.log"; then
    pass "$target fails: $message"
  else
    tail -5 "$work/$target.log" >&2; fail "$target fails without \"$message\""
  fi
  [ ! -e "$fb/$target.EXE" ] || fail "$target.EXE was left behind"
done <<'CASES'
BIG|the code segment is over 64 KB
BIGM|code segment 1 of BIGM is over 64 KB
CASES

# What a segment may name: rooms and floors of the runtime, the door's own files.
while IFS='|' read -r segment expect; do
  b=$work/segment-build
  rm -rf "$b"
  if configure "$b" "-DFIXTURE_SEGMENT=$segment" >"$work/segment.log" 2>&1; then
    [ "$expect" = ok ] && pass "SEGMENTS \"$segment\" accepted" \
      || fail "SEGMENTS \"$segment\" accepted, expected: $expect"
  elif [ "$expect" != ok ] && grep -qF "$expect" "$work/segment.log"; then
    pass "SEGMENTS \"$segment\" refused: $expect"
  else
    tail -5 "$work/segment.log" >&2; fail "SEGMENTS \"$segment\": expected $expect"
  fi
done <<'CASES'
doorlib/board doorlib/platform/file|ok
doorlib/console/nosuch|ODD: segment 1 names doorlib/console/nosuch, which is neither a room
doorlib|ODD: segment 1 names doorlib, which is neither a room
nothere.cpp|ODD: segment 1 names nothere.cpp, which is neither a room
big.cpp|ODD: segment 1 names big.cpp, which is neither a room
greet.cpp doorlib/core greet.cpp|ODD: segment 1 names greet.cpp, which an earlier segment names too
greet.cpp doorlib/core ./greet.cpp|ODD: segment 1 names ./greet.cpp, which an earlier segment names too
doorlib/core doorlib/core|ODD: segment 1 names doorlib/core, which an earlier segment names too
CASES

# --- the top-level build installs the same parts -------------------------------------
# Built as its own project in <build>/dos-kit; its install takes the prefix given at
# install time and DESTDIR from the environment.
top=$work/top
elsewhere=/nonexistent-doorkit-$$-$RANDOM
cmake -S . -B "$top" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$top" -j "$jobs" --target doorkit_dos >"$work/top.log" 2>&1 || { tail -5 "$work/top.log" >&2; fail "the top-level build does not make the dos parts"; }
DESTDIR=$work/dest2 cmake --install "$top" --component doorkit_dos --prefix "$elsewhere" >"$work/top-install.log" 2>&1 \
  || { cat "$work/top-install.log" >&2; fail "the top-level install of the dos parts failed"; }
toplib=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$top/CMakeCache.txt")
if [ -f "$work/dest2$elsewhere/$toplib/cmake/DoorKit/DoorKitDos.cmake" ] &&
   [ -f "$work/dest2$elsewhere/$toplib/doorkit/dos/libdos_pc.a" ] &&
   [ -x "$work/dest2$elsewhere/libexec/doorkit/mzwrite" ] && [ ! -e "$elsewhere" ]; then
  pass "top-level install: the dos parts under DESTDIR and the prefix given at install time"
else
  fail "top-level install: the dos parts are not under $work/dest2$elsewhere ($(ls -R "$work/dest2" | head -5))"
fi

if [ "$failures" -gt 0 ]; then echo "dos_function: $failures failure(s)" >&2; exit 1; fi
echo "dos_function: all passed"
