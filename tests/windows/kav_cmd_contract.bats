#!/usr/bin/env bats
# What kav promises in every shell (../shell/contract_rows.bash, the table
# that ../shell/contract.bats runs in bash, zsh, fish, PowerShell and
# nushell), kept by kav.cmd in Wine's cmd. Every row is typed at cmd's
# prompt, as a user types it: cmd reads the lines from a file on its
# standard input, one at a time, so that %errorlevel% on the line after
# kav is kav's status, whole (in a batch file, Wine's `call kav` makes
# every failure 1). Each row is then checked: that status, what kav wrote
# on standard output and on standard error (the picker's pages left
# aside), and the directory cmd is in afterwards.
#
# What cmd has not, and so is not checked here:
# - && stopping after a failure: Wine's cmd runs what follows && (and ||)
#   whatever the status;
# - a way back: cmd keeps no previous directory;
# - CDPATH, hooks, a directory swapped once listed: each row that needs
#   one says why it is not run, and kav_cmd_sessions.bats swaps a
#   directory while the page waits;
# - Ctrl-C, which no row types: under Wine it reaches kav_choose.exe alone
#   only when sent to it, and kav_cmd_sessions.bats shows kav.cmd passing
#   its 130 on.
#
# Needs KAV_WINDOWS_BUILD (the cross build tree) and a running wineserver
# for WINEPREFIX; CTest provides both.

load kav_cmd_common
load ../shell/contract_rows

# What cmd gives a command it cannot run, and kav.cmd when it has no
# kav_choose.exe to run.
CANNOT_RUN=9009

# The table's own tree, not the awkward names of the other suites.
setup() {
  kav_cmd_folders
  TREE="$BATS_TEST_TMPDIR/tree"
  RESULTS="$BATS_TEST_TMPDIR/results"
  mkdir -p "$TREE" "$RESULTS"
  contract_tree
  declare -gA NOT_IN_CMD=()
}

# word TEXT: TEXT as a word typed in cmd (the table's words hold no quote
# and no percent sign).
word() { printf '"%s"' "$1"; }

# shown PATH: a relative path as kav writes it in cmd.
shown() { printf '%s' "${1//\//\\}"; }

cannot_run_choose() {
  printf 'kav: KAV_CHOOSE is set to "%s", which is no .exe file by its full path: set it to the full path of kav_choose.exe' \
    "$(win "$1")"
}

said_by_kav_choose() {
  CHOOSER_START="set \"KAV_PICKER=$(win "$KAV_PICKER")\""$'\r\n' chooser "$@"
  printf '%s' "$said"
}

written_by_kav_choose() {
  chooser "$@"
  tr -d '\r' <"$BATS_TEST_TMPDIR/chooser_out"
}

# The lines typed at cmd's prompt for one row, each ended by CR LF. A row
# that needs what cmd has not is recorded in NOT_IN_CMD, with why.
row() {
  local name=$1 start=$2 setup=$3 words='' item
  shift 5
  [ "$1" = -- ] && shift
  for item; do words+=" $(word "$item")"; done
  local -a sets=()
  local replies='' why=''
  for item in $setup; do
    case $item in
      # kav_picker.exe numbers the entries from 0.
      pick=q) replies=q ;;
      pick=*) replies=$((${item#pick=} - 1)) ;;
      picker=missing) sets+=("KAV_PICKER=$(win "$BATS_TEST_TMPDIR/no_such_picker")") ;;
      picker=directory) sets+=("KAV_PICKER=$(win "$BATS_TEST_TMPDIR/not_a_program")") ;;
      choose=missing) sets+=("KAV_CHOOSE=$(win "$BATS_TEST_TMPDIR/no_such_choose")") ;;
      choose=directory) sets+=("KAV_CHOOSE=$(win "$BATS_TEST_TMPDIR/not_a_program")") ;;
      choose=not_executable) sets+=("KAV_CHOOSE=$(win "$BATS_TEST_TMPDIR/not_executable")") ;;
      options=*) item=${item#options=}; sets+=("KAV_OPTIONS=${item//_/ }") ;;
      cdpath) why=${why:-"cmd's cd never looks in CDPATH, nor in any other list of folders"} ;;
      hooks) why=${why:-"cmd runs nothing of the user's when its directory changes"} ;;
      # A reply that waits for the swap would come on a pipe, and Wine's
      # cmd at its prompt runs only the first line of each read from one.
      swap_during | replace_during) why=${why:-"the swap comes while the page waits, and replies from a file cannot wait for it"} ;;
      swap_after) why=${why:-"kav.cmd runs nothing between kav_choose.exe's end and its cd"} ;;
    esac
  done
  if [ -n "$why" ]; then
    NOT_IN_CMD[$name]=$why
    return 0
  fi
  local r="$RESULTS/$name" input=nul start_dir="$TREE/$start" set
  [ "$start" != . ] || start_dir=$TREE
  if [ -n "$replies" ]; then
    printf '%s\n' "$replies" >"$r.in"
    input="\"$(win "$r.in")\""
  fi
  printf 'cd /d "%s"\r\n' "$(win "$start_dir")"
  for set in "${sets[@]}"; do printf 'set "%s"\r\n' "$set"; done
  printf 'kav%s <%s >"%s" 2>"%s"\r\n' "$words" "$input" "$(win "$r.out")" "$(win "$r.err")"
  printf '>"%s" echo %%errorlevel%%\r\n' "$(win "$r.status")"
  printf '>"%s" cd\r\n' "$(win "$r.dir")"
  for set in "${sets[@]}"; do printf 'set "%s="\r\n' "${set%%=*}"; done
}

# run_rows: every row typed at one cmd's prompt, kav's folder first on
# PATH, TEMP a folder of the test's own, and none of kav's variables set.
run_rows() {
  local file="$BATS_TEST_TMPDIR/rows.txt"
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\nset "PATH=%s;%%PATH%%"\r\n' \
    "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" "$(win "$BIN")" >"$file"
  printf 'set "%s="\r\n' KAV_CHOOSE KAV_PICKER KAV_OPTIONS >>"$file"
  rows >>"$file"
  (cd "$TREE" && setarch -R wine cmd) <"$file" >"$BATS_TEST_TMPDIR/shell.out" 2>"$BATS_TEST_TMPDIR/shell.err" || true
}

# check NAME STATUS START DIR OUT ERR: the row NAME, started in START, left
# STATUS as the errorlevel and cmd in DIR (both below $TREE), having
# written OUT and ERR. A row not run in cmd says why instead.
check() {
  local name=$1 code=$2 expected_dir="$TREE/$4" expected_out=$5 expected_err=$6 r="$RESULTS/$1"
  if [ -n "${NOT_IN_CMD[$name]-}" ]; then
    printf '# not in cmd: %s: %s\n' "$name" "${NOT_IN_CMD[$name]}" >&3
    return 0
  fi
  [ "$4" != . ] || expected_dir=$TREE
  [ -e "$r.status" ] || { echo "$name did not run: $(cat "$BATS_TEST_TMPDIR/shell.err")"; return 1; }
  local status dir out err
  status=$(tr -d '\r\n' <"$r.status") dir=$(tr -d '\r\n' <"$r.dir") out=$(tr -d '\r' <"$r.out"; printf .)
  err=$(tr -d '\r' <"$r.err"; printf .)
  out=${out%.} err=${err%.}
  # The picker's pages, up to its last prompt, are the picker's own.
  [[ $err != $'\n\t0: '* ]] || err=${err##*\*}
  [ "$status" = "$code" ] || { echo "$name: status $status, not $code; said: $err"; return 1; }
  [ "$dir" = "$(shown_path "$expected_dir")" ] || { echo "$name: in $dir, not $expected_dir"; return 1; }
  [ "${out%$'\n'}" = "$expected_out" ] || { echo "$name: wrote"; printf '%s\n' "$out" "not" "$expected_out"; return 1; }
  [ "${err%$'\n'}" = "$expected_err" ] || { echo "$name: said"; printf '%s\n' "$err" "not" "$expected_err"; return 1; }
}

@test "each row of the table holds in cmd, where cmd has what it needs" {
  run_rows
  check_rows
  no_kav_folder_left
}
