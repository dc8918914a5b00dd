# tests/dos/scenarios.sh: GLEANER's scenarios for DOSBox, read from the table that the host
# suite runs too (tests/cases/gleaner_scenarios.txt, which also says where DOSBox's DOS is
# not MS-DOS and which behaviours the host suite alone covers).

SCENARIO_TABLE="$ROOT/tests/cases/gleaner_scenarios.txt"
SCENARIOS=()
declare -A SCENARIO_BODY
USAGE_TEXT=""

load_scenarios() {
  local line name="" in_usage=0
  while IFS= read -r line || [ -n "$line" ]; do
    if [ "$in_usage" = 1 ]; then
      if [ "$line" = end ]; then in_usage=0; else USAGE_TEXT+="${line:1}"$'\n'; fi
      continue
    fi
    case "$line" in ''|\#*) continue;; esac
    if [ "$line" = usage ]; then in_usage=1; continue; fi
    if [[ $line == "scenario "* ]]; then
      name="${line#scenario }"; SCENARIOS+=("$name"); SCENARIO_BODY[$name]=""; continue
    fi
    if [ "$line" = end ]; then name=""; continue; fi
    [ -n "$name" ] && SCENARIO_BODY[$name]+="$line"$'\n'
  done < "$SCENARIO_TABLE"
}
load_scenarios

has_scenario() { [ -n "${SCENARIO_BODY[$1]+set}" ]; }

# scenario_setup NAME TREE: writes the scenario's files under TREE/<drive letter> and sets
# the S_ variables of run_scenario (lib.sh), with the expected results in S_CODE, S_OUT
# and S_ERR (LF line ends).
scenario_setup() {
  local tree="$2" line kind rest path value
  S_DRIVES=""; S_ARGS=(); S_FREE=""; S_IMAGE=""; S_ATTRS=(); S_CWD=""; S_ORDER=exact; S_ONLY=""
  S_CODE=""; S_OUT=""; S_ERR=""
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    kind="${line%% *}"; rest=""; [ "$kind" = "$line" ] || rest="${line#* }"
    path="${rest%% *}"; value=""; [ "$path" = "$rest" ] || value="${rest#* }"
    case "$kind" in
      drives) S_DRIVES="$rest" ;;
      file)   put "$tree" "$path" "$value" ;;
      size)   put_size "$tree" "$path" "$value" ;;
      dir)    put_dir "$tree" "$path" ;;
      attr)   S_ATTRS+=("$path=$value") ;;
      image)  S_IMAGE="$rest" ;;
      free)   S_FREE="$path=$value" ;;
      cwd)    S_CWD="$rest" ;;
      order)  S_ORDER="$rest" ;;
      only)   S_ONLY="$rest" ;;
      args)   read -ra S_ARGS <<< "$rest" ;;
      code)   S_CODE="$rest" ;;
      out)    if [ "$rest" = @usage ]; then S_OUT+="$USAGE_TEXT"; else S_OUT+="${rest//<TAB>/$'\t'}"$'\n'; fi ;;
      err)    if [ "$rest" = @usage ]; then S_ERR+="$USAGE_TEXT"; else S_ERR+="${rest//<TAB>/$'\t'}"$'\n'; fi ;;
    esac
  done <<< "${SCENARIO_BODY[$1]}"
}
