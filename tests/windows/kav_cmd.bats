#!/usr/bin/env bats
# kav.cmd under Wine's cmd, with kav_picker.exe beside it as the zip has
# them: a fixture tree of awkward names, replies on standard input, and the
# directory the cmd session is left in, printed by cd after the call.
#
# Needs KAV_WINDOWS_PICKER (the cross-built kav_picker.exe) and a running
# wineserver for WINEPREFIX; CTest provides both.

SHELL_DIR="$BATS_TEST_DIRNAME/../../shell"
AWKWARD=('a b' 'x&y' 'c^d' '100%pure' 'e!f' 'g(h)' $'caf\xc3\xa9' 'semi;colon' '(open' 'close)')
# What to type for each, as a distinctive part of the name.
NAMES=('a b' 'x&y' 'c^d' 'pure' 'e!f' 'g(h)' 'caf' 'i;c' '(op' 'se)')

setup() {
  : "${KAV_WINDOWS_PICKER:?set KAV_WINDOWS_PICKER to kav_picker.exe}"
  BIN="$BATS_TEST_TMPDIR/bin"
  TREE="$BATS_TEST_TMPDIR/tree"
  KAV_TEMP="$BATS_TEST_TMPDIR/temp"
  mkdir -p "$BIN" "$TREE" "$KAV_TEMP"
  cp "$SHELL_DIR/kav.cmd" "$KAV_WINDOWS_PICKER" "$BIN/"
  local name
  for name in "${AWKWARD[@]}"; do mkdir -p "$TREE/$name/$name"; done
  mkdir -p "$TREE/MixedCase" "$TREE/deep/MIXEDcase" "$TREE/zz/mixedcase2" "$TREE/aa/bb/mixedcase3" \
    "$TREE/.hidden/mixedcase_hidden" "$TREE/.hidden/hidden_only" "$TREE/single_one"
}

# The Windows path of a Unix path, as Wine's Z: drive shows it.
win() { printf 'Z:%s' "${1//\//\\}"; }

# What cd prints for a Unix path: cmd writes its output in the ANSI code page.
shown_path() { win "$1" | iconv -f UTF-8 -t CP1252; }

# run_kav REPLIES [ARG...]: `kav ARG...` in a cmd session in the tree, with
# kav's folder first on PATH and TEMP a folder of the test's own. Sets
# status, dir, out (everything before the last two lines) and err.
run_kav() {
  local replies=$1 args="" arg
  shift
  for arg in "$@"; do
    # call parses the line once more, so a percent sign is doubled twice.
    args+=" \"${arg//%/%%%%}\""
  done
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\nset "PATH=%s;%%PATH%%"\r\ncall kav%s\r\necho status=%%errorlevel%%\r\ncd\r\n' \
    "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" "$(win "$BIN")" "$args" >"$BATS_TEST_TMPDIR/session.cmd"
  printf '%s' "$replies" >"$BATS_TEST_TMPDIR/replies"
  (cd "$TREE" && setarch -R wine cmd /c "$(win "$BATS_TEST_TMPDIR/session.cmd")") \
    <"$BATS_TEST_TMPDIR/replies" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || true
  # The picker's last prompt has no line end, so "status=" may follow it.
  local all
  all=$(cat "$BATS_TEST_TMPDIR/out"; printf .)
  all=${all%.}
  out=${all%status=*}
  local tail=${all##*status=}
  status=${tail%%$'\r'*}
  dir=$(printf '%s' "${tail#*$'\n'}" | tr -d '\r\n')
  err=$(tr -d '\r' <"$BATS_TEST_TMPDIR/err")
  [ -z "$(ls -A "$KAV_TEMP")" ] || { echo "left in TEMP: $(ls -A "$KAV_TEMP")"; return 1; }
}

@test "each awkward name is entered exactly, and nothing in it runs" {
  local i
  for i in "${!AWKWARD[@]}"; do
    local name=${AWKWARD[i]}
    run_kav $'1\n' "${NAMES[i]}"
    [ "$status" = 0 ] || { echo "$name: status $status, $err"; return 1; }
    [ "$dir" = "$(shown_path "$TREE/$name/$name")" ] || { echo "$name: in $dir"; return 1; }
    run_kav $'0\r\n' "${NAMES[i]}"
    [ "$dir" = "$(shown_path "$TREE/$name")" ] || { echo "$name: in $dir"; return 1; }
    [ -z "$err" ] || { echo "$name: $err"; return 1; }
  done
}

@test "candidates come shallowest first, in any case, without dot names" {
  run_kav $'3\n' mixedcase
  [ "$status" = 0 ] || { echo "status $status: $out $err"; return 1; }
  [ "$dir" = "$(shown_path "$TREE/aa/bb/mixedcase3")" ]
  [ "$out" = $'\r\n\t0: MixedCase\r\n\t1: deep\\MIXEDcase\r\n\t2: zz\\mixedcase2\r\n\t3: aa\\bb\\mixedcase3\r\n*' ] ||
    { echo "shown: $(od -c <<<"$out")"; return 1; }
}

@test "exactly one candidate is entered without asking" {
  run_kav "" single_one
  [ "$status" = 0 ]
  [ "$dir" = "$(shown_path "$TREE/single_one")" ]
  [ -z "$out" ]
}

@test "no candidate, or only hidden ones: a message, status 1, directory unchanged" {
  for name in nothing_here hidden_only .hidden 'no(such)' 'no&such' 'no^such' 'no!such'; do
    run_kav "" "$name"
    [ "$status" = 1 ] || { echo "$name: status $status"; return 1; }
    [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$name: in $dir"; return 1; }
    [ "$err" = "kav: no directory below here has \"$name\" in its name" ] || { echo "$name: $err"; return 1; }
  done
}

@test "q, or a list that runs out, leaves the directory unchanged with status 1" {
  for replies in $'q\r\n' $'\r\n' ''; do
    run_kav "$replies" mixedcase
    [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$replies: $status in $dir"; return 1; }
  done
}

# Wine's call turns every non-zero status of a batch file into 1, so the
# exact statuses are read from cmd /c, which passes them on whole.
direct_status() {
  (cd "$TREE" && setarch -R wine cmd /c "$(win "$BIN/kav.cmd")" "$@") >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" </dev/null
}

@test "help and usage errors" {
  run_kav "" /?
  [ "$status" = 0 ] && [[ "$out" == 'usage: kav [NAME]'* ]]
  run direct_status one two
  [ "$status" = 2 ]
  [ "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err")" = 'kav: give at most one NAME' ]
  run direct_status -h
  [ "$status" = 0 ]
}

@test "a picker that cannot be found is named, with a non-zero status" {
  rm "$BIN/kav_picker.exe"
  run_kav $'0\n' mixedcase
  [ "$status" != 0 ] && [ "$dir" = "$(shown_path "$TREE")" ]
  [[ "$err" == *kav_picker.exe* ]]
}
