# What the kav.cmd suites share: the fixture tree of awkward names, a cmd
# session that calls kav, kav_choose.exe run alone, and what they leave in
# TEMP. Loaded by the kav_cmd*.bats suites.

AWKWARD=('a b' 'x&y' 'c^d' '100%pure' 'e!f' 'g(h)' $'caf\xc3\xa9' 'semi;colon' '(open' 'close)'
  'p%Np' 'q%Fq' 'r%Sr')
# What to type for each, as a distinctive part of the name.
NAMES=('a b' 'x&y' 'c^d' 'pure' 'e!f' 'g(h)' 'caf' 'i;c' '(op' 'se)' '%N' '%F' '%S')

# kav_cmd_folders: BIN, a folder with kav.cmd and the two programs beside
# it, as the zip has them, and KAV_TEMP, an empty folder for TEMP.
kav_cmd_folders() {
  : "${KAV_WINDOWS_BUILD:?set KAV_WINDOWS_BUILD to the cross build tree}"
  BIN="$BATS_TEST_TMPDIR/bin"
  KAV_TEMP="$BATS_TEST_TMPDIR/temp"
  mkdir -p "$BIN" "$KAV_TEMP"
  cp "$BATS_TEST_DIRNAME/../../shell/kav.cmd" "$KAV_WINDOWS_BUILD/kav_choose.exe" "$KAV_WINDOWS_BUILD/kav_picker.exe" "$BIN/"
}

setup() {
  kav_cmd_folders
  TREE="$BATS_TEST_TMPDIR/tree"
  mkdir -p "$TREE"
  local name
  for name in "${AWKWARD[@]}"; do mkdir -p "$TREE/$name/$name"; done
  mkdir -p "$TREE/MixedCase" "$TREE/deep/MIXEDcase" "$TREE/zz/mixedcase2" "$TREE/aa/bb/mixedcase3" \
    "$TREE/.hidden/mixedcase_hidden" "$TREE/.hidden/hidden_only" "$TREE/single_one"
  SESSION_START=""
}

# The Windows path of a Unix path, as Wine's Z: drive shows it.
win() { printf 'Z:%s' "${1//\//\\}"; }

# What cd prints for a Unix path: cmd writes its output in the ANSI code page.
shown_path() { win "$1" | iconv -f UTF-8 -t CP1252; }

# run_kav REPLIES [ARG...]: `call kav ARG...` in a cmd session in the tree,
# with kav's folder first on PATH, TEMP a folder of the test's own, and the
# lines of SESSION_START before the call. Sets status, dir, out (everything
# before "status=") and err, and checks that kav left nothing in TEMP.
run_kav() {
  local replies=$1 args="" arg
  shift
  for arg in "$@"; do
    # call parses the line once more, so a percent sign is doubled twice.
    args+=" \"${arg//%/%%%%}\""
  done
  run_kav_line "$replies" "call kav$args"
}

# run_kav_line REPLIES LINE: as run_kav, with LINE, written as it stands,
# as the session's line that runs kav.
run_kav_line() {
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\nset "PATH=%s;%%PATH%%"\r\n%s%s\r\necho status=%%errorlevel%%\r\ncd\r\n' \
    "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" "$(win "$BIN")" "$SESSION_START" "$2" >"$BATS_TEST_TMPDIR/session.cmd"
  printf '%s' "$1" >"$BATS_TEST_TMPDIR/replies"
  # REPLIES_FROM: another file (a pipe) to read the replies from.
  (cd "$TREE" && setarch -R wine cmd ${CMD_FLAGS-} /c "$(win "$BATS_TEST_TMPDIR/session.cmd")") \
    <"${REPLIES_FROM:-$BATS_TEST_TMPDIR/replies}" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || true
  local all
  all=$(cat "$BATS_TEST_TMPDIR/out"; printf .)
  all=${all%.}
  out=${all%status=*}
  local tail=${all##*status=}
  status=${tail%%$'\r'*}
  dir=$(printf '%s' "${tail#*$'\n'}" | tr -d '\r\n')
  err=$(cat "$BATS_TEST_TMPDIR/err"; printf .)
  err=${err%.}
  # KEEP_FOLDERS: TEMP holds folders that are not this run's.
  [ -n "${KEEP_FOLDERS-}" ] || no_kav_folder_left
}

# kav's private folders are gone from TEMP. (Wine's cmd leaves a CMD*.tmp
# file of its own there for every for /f.)
no_kav_folder_left() {
  local left
  left=$(find "$KAV_TEMP" -mindepth 1 -maxdepth 1 -name '.kav.*')
  [ -z "$left" ] || { echo "left in TEMP: $left"; return 1; }
}

# The messages of kav in what it wrote on standard error, the picker's
# pages left aside.
messages() { printf '%s' "$err" | tr -d '\r' | grep '^kav: ' || true; }

# direct_status [ARG...]: kav.cmd run from the tree on ARG by a script of
# cmd /c that hands over to it (so its status is the script's), with TEMP
# and TMP the test's own, standard input empty, its output in the files
# out and err. Wine's call turns every non-zero status of a batch file into
# 1, so the exact statuses are read from cmd /c, which passes them on
# whole. DIRECT_START: lines the script runs first; DIRECT_REPLIES: a file
# to read the replies from.
direct_status() {
  local args="" arg
  for arg in "$@"; do args+=" \"${arg//%/%%}\""; done
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\n%s"%s"%s\r\n' "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" \
    "${DIRECT_START-}" "$(win "$BIN/kav.cmd")" "$args" >"$BATS_TEST_TMPDIR/direct.cmd"
  (cd "$TREE" && setarch -R wine cmd /c "$(win "$BATS_TEST_TMPDIR/direct.cmd")") \
    >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" <"${DIRECT_REPLIES:-/dev/null}"
}

# chooser ARG...: kav_choose.exe itself run from the tree on ARG, each in
# quotes, with the test's TEMP, after the lines CHOOSER_START; sets
# status, and said to its messages. CHOOSER_REPLIES: its standard input.
chooser() {
  local args="" arg
  for arg in "$@"; do args+=" \"$arg\""; done
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\n%s"%s"%s\r\n' "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" \
    "${CHOOSER_START-}" "$(win "$BIN/kav_choose.exe")" "$args" >"$BATS_TEST_TMPDIR/chooser.cmd"
  printf '%s' "${CHOOSER_REPLIES-}" >"$BATS_TEST_TMPDIR/chooser_in"
  status=0
  (cd "$TREE" && setarch -R wine cmd /c "$(win "$BATS_TEST_TMPDIR/chooser.cmd")") \
    >"$BATS_TEST_TMPDIR/chooser_out" 2>"$BATS_TEST_TMPDIR/chooser_err" <"$BATS_TEST_TMPDIR/chooser_in" || status=$?
  said=$(tr -d '\r' <"$BATS_TEST_TMPDIR/chooser_err" | grep '^kav: ' || true)
}
