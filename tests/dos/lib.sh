# tests/dos/lib.sh: the machinery of the DOSBox suite: drive trees, DOSBox runs, comparisons.
# Sourced by tests/dos/run, which sets ROOT, WORK, HOST_GLEANER and DOS_BIN.

passed=0
failed=0

# RUN_LABEL, when set, goes before every result's name (a second pass over the same tests).
ok()   { passed=$((passed + 1)); echo "ok   ${RUN_LABEL:-}$1"; }
fail() { failed=$((failed + 1)); echo "FAIL ${RUN_LABEL:-}$1"; shift; for line in "$@"; do echo "     $line"; done; }

# Writes a file of a drive tree: put TREE 'C:\DIR\NAME.EXT' CONTENT
put() {
  local f="$1/${2:0:1}/${2:3}"
  f="${f//\\//}"
  mkdir -p "$(dirname "$f")"
  printf '%s' "$3" > "$f"
}

# A file of N bytes: put_size TREE 'C:\NAME' N
put_size() {
  local f="$1/${2:0:1}/${2:3}"
  f="${f//\\//}"
  mkdir -p "$(dirname "$f")"
  head -c "$3" /dev/zero | tr '\0' x > "$f"
}

# An empty directory: put_dir TREE 'E:\OUT'
put_dir() {
  local d="$1/${2:0:1}/${2:3}"
  mkdir -p "${d//\\//}"
}

# DOSBox's -freesize N gives N * 16 clusters of 127 sectors of 512 bytes; the host build
# gets the same figure with 512-byte clusters.
freesize_bytes() { echo $(($1 * 16 * 127 * 512)); }

# Hidden (H), system (S) and read-only (R) attributes as the virtual DOS keeps them on the
# host: the read-only bit in the permissions, the others in an extended attribute.
host_set_attrs() {
  local file="$1" letters="$2" bits=0
  [[ $letters == *H* ]] && bits=$((bits | 2))
  [[ $letters == *S* ]] && bits=$((bits | 4))
  [ $bits -ne 0 ] && setfattr -n user.dos.attrib -v "$(printf '0x%02x' $bits)" "$file"
  [[ $letters == *R* ]] && chmod a-w "$file"
  return 0
}

host_attrs() {
  local file="$1" out="" bits
  bits=$(getfattr --only-values -n user.dos.attrib "$file" 2>/dev/null | od -An -tu1 | tr -d ' ')
  bits=${bits:-0}
  (( bits & 2 )) && out+=H
  (( bits & 4 )) && out+=S
  [ $(( $(stat -c '%#a' "$file") & 0200 )) -ne 0 ] || out+=R
  echo "${out:--}"
}

# Builds a 1.44 MB FAT image from a drive's directory, entries in name order (the order
# the virtual DOS lists them in), and sets the attributes listed as 'X:\PATH=LETTERS'.
make_image() {
  local dir="$1" img="$2"; shift 2
  rm -f "$img"
  mkfs.fat -C "$img" 1440 >/dev/null
  local p
  while IFS= read -r p; do
    [ -n "$p" ] || continue
    if [ -d "$dir/$p" ]; then mmd -i "$img" "::/$p"
    else mcopy -i "$img" "$dir/$p" "::/$p"; fi
  done < <(cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
  local a
  for a in "$@"; do
    local path="${a%%=*}" letters="${a#*=}" flags=()
    path="${path:3}"; path="${path//\\//}"
    [[ $letters == *H* ]] && flags+=(+h)
    [[ $letters == *S* ]] && flags+=(+s)
    [[ $letters == *R* ]] && flags+=(+r)
    mattrib -i "$img" "${flags[@]}" "::/$path"
  done
}

# One line per entry of a drive directory: upper-case path, then "dir" or the content's
# checksum and the entry's H/S/R attributes as the virtual DOS sees them ("-": none).
snapshot_dir() {
  local letter="$1" dir="$2" p
  [ -d "$dir" ] || return 0
  while IFS= read -r p; do
    local up="${p^^}" f="$dir/$p"
    up="${up//\//\\}"
    if [ -d "$f" ]; then echo "$letter:\\$up dir"
    else echo "$letter:\\$up $(md5sum < "$f" | cut -c1-32) $(host_attrs "$f")"; fi
  done < <(cd "$dir" && find . -mindepth 1 -printf '%P\n') | LC_ALL=C sort
}

snapshot_image() {
  local letter="$1" img="$2" tmp
  tmp=$(mktemp -d "$WORK/img.XXXXXX")
  mcopy -s -n -i "$img" '::/*' "$tmp/" 2>/dev/null || true
  local line
  while IFS= read -r line; do
    local path="${line##*::/}" flags="${line%%::/*}" letters=""
    [[ $flags == *H* ]] && letters+=H
    [[ $flags == *S* ]] && letters+=S
    [[ $flags == *R* ]] && letters+=R
    path="${path//\//\\}"
    if [ -d "$tmp/${path//\\//}" ]; then echo "$letter:\\$path dir"
    else echo "$letter:\\$path $(md5sum < "$tmp/${path//\\//}" | cut -c1-32) ${letters:--}"; fi
  done < <(mattrib -/ -i "$img" '::/*' 2>/dev/null) | LC_ALL=C sort
  rm -rf "$tmp"
}

# Writes $WORK/dosbox.conf for a headless run of the given autoexec lines. Every program
# of ours that exits appends its stack's high-water mark to A:\STACK.LOG. COM1 is off
# unless DOSBOX_SERIAL1 says otherwise ("modem listenport:N").
dosbox_conf() {
  local conf="$WORK/dosbox.conf"
  cat > "$conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=${DOSBOX_SERIAL1:-disabled}
serial2=disabled
[dos]
xms=true
ems=true
umb=true
[autoexec]
CONF
  printf '%s\n' 'set STACKLOG=A:\STACK.LOG' "$@" exit >> "$conf"
}

# Runs DOSBox headless with the given autoexec lines and waits for it to quit.
dosbox_run() {
  dosbox_conf "$@"
  HOME="$WORK/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 ${DOSBOX_TIMEOUT:-120} dosbox -conf "$WORK/dosbox.conf" > "$WORK/dosbox.log" 2>&1
}

# Host LF line ends as a DOS text stream writes them.
crlf() { perl -pe 's/\n/\r\n/' "$1"; }

# Compares two streams: exactly, or as sets of lines with the same last line.
same_stream() {
  local mode="$1" a="$2" b="$3"
  if [ "$mode" = sorted ]; then
    [ "$(tail -n1 "$a")" = "$(tail -n1 "$b")" ] && cmp -s <(LC_ALL=C sort "$a") <(LC_ALL=C sort "$b")
  else
    cmp -s "$a" "$b"
  fi
}

# run_scenario NAME: builds the tree of scenario NAME (scenarios.sh) twice, runs GLEANER.EXE
# under DOSBox on one and, unless the scenario is DOSBox's alone, the host build's gleaner on
# the other. DOS's exit code and streams are compared with the table's, its drive trees with
# the host run's. scenario_setup sets:
#   S_DRIVES  the drive letters ("C D E"); each is mounted in DOSBox and mapped on the host
#   S_ARGS    GLEANER's arguments
#   S_FREE    "E=1": DOSBox's -freesize in MB for that drive, the same budget on the host
#   S_IMAGE   the drive that DOSBox gets as a FAT image (the host gets a directory)
#   S_ATTRS   'D:\NAME=HSR' attributes of files on the image drive
#   S_CWD     the start directory on C: ('\WORK'); the root by default
#   S_ORDER   exact, or sorted where the order within a directory is DOS's own affair
#   S_ONLY    "dos" for a scenario that only DOSBox can show
#   S_CODE, S_OUT, S_ERR  the expected results
# RUN_LABEL, when set, goes before NAME in the run's directory too.
run_scenario() {
  local name="$1" run="${RUN_LABEL:-}$1"
  local h="$WORK/$run/host" d="$WORK/$run/dos" x a
  mkdir -p "$h" "$d"
  scenario_setup "$name" "$h"
  scenario_setup "$name" "$d"
  for x in $S_DRIVES; do mkdir -p "$h/$x" "$d/$x"; done
  for a in "${S_ATTRS[@]}"; do
    local rel="${a%%=*}"; rel="${rel:3}"
    host_set_attrs "$h/${a:0:1}/${rel//\\//}" "${a#*=}"
  done

  local env=() free_drive="${S_FREE%%=*}"
  for x in $S_DRIVES; do env+=("DOS_DRIVE_$x=$h/$x"); done
  [ -n "$S_FREE" ] && env+=("DOS_FREE_$free_drive=$(freesize_bytes "${S_FREE#*=}")" "DOS_CLUSTER_$free_drive=512")
  local cwd="$h/C${S_CWD//\\//}" hcode=0
  if [ "$S_ONLY" != dos ]; then
    (cd "$cwd" && env "${env[@]}" bash -c 'exec -a GLEANER "$0" "$@"' "$HOST_GLEANER" "${S_ARGS[@]}") \
      > "$WORK/$run/host.out" 2> "$WORK/$run/host.err" || hcode=$?
  fi

  rm -f "$TOOLS"/R.*
  local lines=("mount a $TOOLS")
  for x in $S_DRIVES; do
    if [ "$x" = "$S_IMAGE" ]; then
      make_image "$d/$x" "$d/$x.img" "${S_ATTRS[@]}"
      lines+=("imgmount $x $d/$x.img -t floppy")
    elif [ "$x" = "$free_drive" ]; then
      lines+=("mount $x $d/$x -freesize ${S_FREE#*=}")
    else
      lines+=("mount $x $d/$x")
    fi
  done
  lines+=("c:")
  [ -n "$S_CWD" ] && lines+=("cd $S_CWD")
  lines+=("A:\\DOSRUN.EXE A:\\R.OUT A:\\R.ERR A:\\R.REC A:\\GLEANER.EXE ${S_ARGS[*]}")
  local t0 t1
  t0=$(date +%s%N)
  dosbox_run "${lines[@]}" || true
  t1=$(date +%s%N)
  local ms=$(( (t1 - t0) / 1000000 ))

  local problems=()
  if [ ! -f "$TOOLS/R.REC" ] || ! grep -q '^exit ' "$TOOLS/R.REC"; then
    fail "$name" "DOSRUN left no exit code (see $WORK/dosbox.log)"
    return
  fi
  local dcode before after
  dcode=$(sed -n 's/^exit \([0-9]*\).*/\1/p' "$TOOLS/R.REC")
  before=$(sed -n 's/^before \(.*\)\r$/\1/p' "$TOOLS/R.REC")
  after=$(sed -n 's/^after \(.*\)\r$/\1/p' "$TOOLS/R.REC")
  [ "$dcode" = "$S_CODE" ] || problems+=("exit code: table $S_CODE, DOS $dcode")
  printf '%s' "$S_OUT" > "$WORK/$run/table.out"
  printf '%s' "$S_ERR" > "$WORK/$run/table.err"
  crlf "$WORK/$run/table.out" > "$WORK/$run/expect.out"
  crlf "$WORK/$run/table.err" > "$WORK/$run/expect.err"
  same_stream "$S_ORDER" "$WORK/$run/expect.out" "$TOOLS/R.OUT" ||
    problems+=("stdout differs:" "$(diff <(cat -A "$WORK/$run/expect.out") <(cat -A "$TOOLS/R.OUT") || true)")
  same_stream exact "$WORK/$run/expect.err" "$TOOLS/R.ERR" ||
    problems+=("stderr differs:" "$(diff <(cat -A "$WORK/$run/expect.err") <(cat -A "$TOOLS/R.ERR") || true)")
  [ -n "$before" ] && [ "$before" = "$after" ] ||
    problems+=("DOS state (drive, directory, free memory) before: $before; after: $after")
  local hs ds
  hs=$(for x in $S_DRIVES; do
         snapshot_dir "$x" "$h/$x"
       done)
  ds=$(for x in $S_DRIVES; do
         if [ "$x" = "$S_IMAGE" ]; then snapshot_image "$x" "$d/$x.img"; else snapshot_dir "$x" "$d/$x"; fi
       done)
  [ -n "${DOS_TESTS_SHOW:-}" ] && printf "%s\n" "host files:" "$hs" "dos files:" "$ds" "dos record:" "$(cat "$TOOLS/R.REC")"
  [ "$S_ONLY" = dos ] || [ "$hs" = "$ds" ] || problems+=("files differ:" "$(diff <(echo "$hs") <(echo "$ds") || true)")
  cp "$TOOLS/R.OUT" "$WORK/$run/dos.out"; cp "$TOOLS/R.ERR" "$WORK/$run/dos.err"
  if [ ${#problems[@]} -eq 0 ]; then ok "$name (exit $dcode, DOSBox run ${ms} ms)"
  else fail "$name" "${problems[@]}"; fi
}

# The deepest stack use of each program over all runs, from A:\STACK.LOG; a program whose
# pattern is gone to the bottom of its stack overflowed it.
stack_summary() {
  local log="$TOOLS/STACK.LOG"
  [ -f "$log" ] || { fail "stack high-water marks" "no program wrote A:\\STACK.LOG"; return; }
  local lines over
  lines=$(tr -d '\r' < "$log" | awk '$2 == "stack" { n = $1; sub(/.*\\/, "", n)
             if ($3 > max[n]) max[n] = $3; size[n] = $5; runs[n]++ }
           END { for (n in max) printf "%s %d of %d (%d runs)\n", n, max[n], size[n], runs[n] }' | sort)
  over=$(awk '$2 >= $4' <<< "$lines")
  if [ -z "$over" ]; then ok "stack high-water marks: $(paste -sd';' <<< "$lines" | sed 's/;/; /g')"
  else fail "stack high-water marks" "overflowed:" "$over"; fi
}
