#!/usr/bin/env bats
# kav.cmd under Wine's cmd, with kav_choose.exe and kav_picker.exe beside it
# as the zip has them: a fixture tree of awkward names, replies on standard
# input, and the directory the cmd session is left in, printed by cd after
# the call. Wine gives these programs no console, so the picker's pages come
# on standard error and the code page is the ANSI one, 1252.
#
# Needs KAV_WINDOWS_BUILD (the cross build tree) and a running wineserver
# for WINEPREFIX; CTest provides both.

AWKWARD=('a b' 'x&y' 'c^d' '100%pure' 'e!f' 'g(h)' $'caf\xc3\xa9' 'semi;colon' '(open' 'close)'
  'p%Np' 'q%Fq' 'r%Sr')
# What to type for each, as a distinctive part of the name.
NAMES=('a b' 'x&y' 'c^d' 'pure' 'e!f' 'g(h)' 'caf' 'i;c' '(op' 'se)' '%N' '%F' '%S')

setup() {
  : "${KAV_WINDOWS_BUILD:?set KAV_WINDOWS_BUILD to the cross build tree}"
  BIN="$BATS_TEST_TMPDIR/bin"
  TREE="$BATS_TEST_TMPDIR/tree"
  KAV_TEMP="$BATS_TEST_TMPDIR/temp"
  mkdir -p "$BIN" "$TREE" "$KAV_TEMP"
  cp "$BATS_TEST_DIRNAME/../../shell/kav.cmd" "$KAV_WINDOWS_BUILD/kav_choose.exe" "$KAV_WINDOWS_BUILD/kav_picker.exe" "$BIN/"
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

@test "each awkward name is entered exactly, and nothing in it runs" {
  local i
  for i in "${!AWKWARD[@]}"; do
    local name=${AWKWARD[i]}
    run_kav $'1\n' "${NAMES[i]}"
    [ "$status" = 0 ] || { echo "$name: status $status, $err"; return 1; }
    [ "$dir" = "$(shown_path "$TREE/$name/$name")" ] || { echo "$name: in $dir"; return 1; }
    run_kav $'0\r\n' "${NAMES[i]}"
    [ "$dir" = "$(shown_path "$TREE/$name")" ] || { echo "$name: in $dir"; return 1; }
    [ -z "$(messages)" ] || { echo "$name: $(messages)"; return 1; }
    [ -z "$out" ] || { echo "$name: $out"; return 1; }
  done
}

@test "typed words are data, whatever cmd makes of their characters, and none of them runs" {
  # Each row: cmd's flags, the line in a batch file that runs kav (parsed
  # once, as a line typed at the prompt is), the reply, and the directory
  # entered below the tree, or - when none is. caller.cmd passes on its %1
  # with `call kav %1`.
  printf '@call kav %%1\r\n' >"$BIN/caller.cmd"
  local rows=(
    '|kav x^&y|0|x&y'
    '|call caller.cmd "x&y"|0|x&y'
    '|kav g(h)|0|g(h)'
    '|kav se)|0|close)'
    '|kav "a b"|0|a b'
    '|kav 100%%|0|100%pure'
    '/v:off|kav e!f|0|e!f'
    '/v:on|kav e^^!f|0|-'
    '|call kav pure^^^&echo X^^^>ran.txt|0|-'
    '|kav pure^&echo X^>ran.txt|0|-'
    '|kav a"b|0|-'
  )
  local row flags line reply expected
  for row in "${rows[@]}"; do
    IFS='|' read -r flags line reply expected <<<"$row"
    printf '%s\r\n' "$line" >"$BATS_TEST_TMPDIR/inner.cmd"
    CMD_FLAGS=$flags run_kav_line "$reply"$'\n' "call \"$(win "$BATS_TEST_TMPDIR/inner.cmd")\""
    if [ "$expected" = - ]; then
      [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$line: $status in $dir: $err"; return 1; }
      [[ "$(messages)" == *"kav: no directory below here has"* ]] || { echo "$line: $out $err"; return 1; }
    else
      [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/$expected")" ] || { echo "$line: $status in $dir: $err"; return 1; }
    fi
    [ -z "$out" ] || { echo "$line: $out"; return 1; }
    [ -z "$(find "$TREE" "$BIN" "$BATS_TEST_TMPDIR" -maxdepth 1 -name ran.txt)" ] || { echo "$line ran a word"; return 1; }
  done
}

@test "candidates come shallowest first, in any case, without dot names; the pages on standard error" {
  run_kav $'3\n' mixedcase
  [ "$status" = 0 ] || { echo "status $status: $out $err"; return 1; }
  [ "$dir" = "$(shown_path "$TREE/aa/bb/mixedcase3")" ]
  [ "$err" = $'\r\n\t0: MixedCase\r\n\t1: deep\\MIXEDcase\r\n\t2: zz\\mixedcase2\r\n\t3: aa\\bb\\mixedcase3\r\n*' ] ||
    { echo "shown: $(od -c <<<"$err")"; return 1; }
  [ -z "$out" ]
}

@test "the user's DIRCMD changes nothing" {
  for dircmd in /s /l /o:-n /b; do
    SESSION_START="set \"DIRCMD=$dircmd\""$'\r\n'
    run_kav $'3\n' mixedcase
    [ "$dir" = "$(shown_path "$TREE/aa/bb/mixedcase3")" ] || { echo "$dircmd: in $dir"; return 1; }
    [ "$err" = $'\r\n\t0: MixedCase\r\n\t1: deep\\MIXEDcase\r\n\t2: zz\\mixedcase2\r\n\t3: aa\\bb\\mixedcase3\r\n*' ] ||
      { echo "$dircmd shown: $(od -c <<<"$err")"; return 1; }
  done
}

@test "exactly one candidate is entered without asking" {
  run_kav "" single_one
  [ "$status" = 0 ]
  [ "$dir" = "$(shown_path "$TREE/single_one")" ]
  [ -z "$out$err" ]
}

@test "several words: the last in the directory's name, the earlier ones above it" {
  run_kav "" aa mixed
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/aa/bb/mixedcase3")" ] || { echo "$status in $dir: $err"; return 1; }
}

@test "options before the words reach kav_choose.exe, after those of KAV_OPTIONS" {
  # MixedCase and the mixedcase below it: one level down, only the first.
  run_kav "" -d 1 mixedcase
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/MixedCase")" ] || { echo "-d 1: $status in $dir: $err"; return 1; }
  SESSION_START='set "KAV_OPTIONS=--skip DEEP --skip zz --skip aa"'$'\r\n'
  run_kav "" mixedcase
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/MixedCase")" ] || { echo "KAV_OPTIONS: $status in $dir: $err"; return 1; }
}

@test "no candidate, or only hidden ones: a message, status 1, directory unchanged" {
  for name in nothing_here hidden_only .hidden 'no(such)' 'no&such' 'no^such' 'no!such'; do
    run_kav "" "$name"
    [ "$status" = 1 ] || { echo "$name: status $status"; return 1; }
    [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$name: in $dir"; return 1; }
    [ "$(messages)" = "kav: no directory below here has '$name' in its name" ] || { echo "$name: $err"; return 1; }
  done
}

@test "directories with the hidden or the system attribute are passed over" {
  mkdir -p "$TREE/attr_hidden/attr_below" "$TREE/attr_system" "$TREE/attr_plain"
  setarch -R wine cmd /c "attrib +h $(win "$TREE/attr_hidden")" >/dev/null 2>&1
  setarch -R wine cmd /c "attrib +s $(win "$TREE/attr_system")" >/dev/null 2>&1
  run_kav "" attr_
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/attr_plain")" ] || { echo "$status in $dir: $err"; return 1; }
}

@test "short 8.3 names never match" {
  mkdir -p "$TREE/node_modules"
  # Wine, like Windows, gives node_modules the short name NODE~IOW.
  setarch -R wine cmd /c "dir /x /ad $(win "$TREE")" 2>/dev/null | grep -q 'NODE~IOW' || skip "no short names here"
  run_kav "" iow
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$status in $dir"; return 1; }
  run_kav "" '~'
  [ "$status" = 1 ] || { echo "~: $status in $dir"; return 1; }
}

@test "a name the code page cannot hold is left out and counted, never entered as another" {
  mkdir -p "$TREE/"$'\xd0\x94\xd0\xbe\xd0\xbc'"_cp" "$TREE/"$'\xe6\x97\xa5\xe6\x9c\xac'"_cp" "$TREE/plain_cp" \
    "$TREE/"$'\xc5\x81\xc3\xb3d\xc5\xba' "$TREE/L"$'\xc3\xb3'"dz"
  run_kav "" _cp
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/plain_cp")" ] || { echo "$status in $dir"; return 1; }
  [ "$(messages)" = "kav: left out 2 directories whose paths code page 1252 cannot hold" ] || { echo "$err"; return 1; }
  # Łódź shows as Lódz in 1252 only by best fit: it is left out, and Lódz
  # alone is entered.
  run_kav "" dz
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/L"$'\xc3\xb3'"dz")" ] || { echo "$status in $dir"; return 1; }
}

@test "a path that cmd would enter as another or cannot enter is left out and counted" {
  local long=$TREE/long
  while [ ${#long} -lt 300 ]; do long+=/abcdefghijklmnopqrstuvwxyz; done
  mkdir -p "$TREE/trail." "$TREE/trail" "$TREE/blank " "$TREE/blank" "$TREE/NUL" "$TREE/com1" "$TREE/con.d" \
    "$TREE/Lpt9.x" "$long/long_end" "$TREE/sub/aux/in_aux"
  local left="kav: left out 1 directory that cmd would enter as another or cannot enter (a name that ends in a dot or a blank or is a device's, or a path too long for cd)"
  local word entered
  for row in trail:trail blank:blank; do
    word=${row%%:*} entered=${row#*:}
    run_kav "" "$word"
    [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/$entered")" ] || { echo "$word: $status in $dir: $err"; return 1; }
    [ "$(messages)" = "$left" ] || { echo "$word: $err"; return 1; }
  done
  for word in nul com1 con.d lpt9 long_end in_aux; do
    run_kav "" "$word"
    [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$word: $status in $dir: $err"; return 1; }
    [ "$(messages)" = "$left"$'\n'"kav: no directory below here has '$word' in its name" ] || { echo "$word: $err"; return 1; }
  done
}

@test "from a drive's root, the walk finds and enters what is below it" {
  # A drive of the test's own in its WINEPREFIX, whose root is the tree.
  local drive
  for drive in k l m n o p; do [ -e "$WINEPREFIX/dosdevices/$drive:" ] || break; done
  ln -s "$TREE" "$WINEPREFIX/dosdevices/$drive:"
  SESSION_START="cd /d ${drive^^}:\\"$'\r\n'
  run_kav "" single_one
  local first=$status in=$dir
  run_kav $'1\n' mixedcase
  rm "$WINEPREFIX/dosdevices/$drive:"
  [ "$first" = 0 ] && [ "$in" = "${drive^^}:\\single_one" ] || { echo "single_one: $first in $in"; return 1; }
  [ "$status" = 0 ] && [ "$dir" = "${drive^^}:\\deep\\MIXEDcase" ] || { echo "mixedcase: $status in $dir: $err"; return 1; }
}

@test "with delayed expansion on in the caller, a path with a ! is left out, never entered as another" {
  mkdir -p "$TREE/sub/dir!old!" "$TREE/sub/dir"
  CMD_FLAGS=/v:on run_kav "" old
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "v:on: $status in $dir"; return 1; }
  [ "$(messages)" = "kav: left out 1 directory whose path holds a ! that cmd would expand (delayed expansion is on)"$'\n'"kav: no directory below here has 'old' in its name" ] ||
    { echo "$err"; return 1; }
  # With it off, as cmd starts by default, it is entered.
  CMD_FLAGS=/v:off run_kav "" old
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/sub/dir!old!")" ] || { echo "v:off: $status in $dir"; return 1; }
  # Delayed expansion turned on by the caller's setlocal counts the same.
  SESSION_START=$'setlocal EnableDelayedExpansion\r\n' run_kav "" old
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "setlocal: $status in $dir"; return 1; }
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

@test "help, version and usage errors" {
  run_kav "" /?
  [ "$status" = 0 ] && [[ "$out" == 'usage: kav [OPTION...] [--] [WORD...]'* ]]
  run_kav "" --version
  [ "$status" = 0 ] && [[ "$out" == "kav "[0-9]* ]]
  run direct_status -z
  [ "$status" = 2 ]
  [ "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err" | tail -n 1)" = 'kav: unknown option: -z; to look for a name with it, type: kav -- -z' ]
  run direct_status -h
  [ "$status" = 0 ]
  # What kav.cmd tells kav_choose.exe is no option of the user's.
  for option in --cmd-delayed-expansion --kav-cmd; do
    run direct_status "$option" single_one
    [ "$status" = 2 ] || { echo "$option: status $status"; return 1; }
    [ "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err" | tail -n 1)" = "kav: unknown option: $option; to look for a name with it, type: kav -- $option" ]
  done
  run direct_status single_one
  [ "$status" = 0 ]
}

@test "KAV_PICKER is honoured, and a picker that cannot be found is named" {
  mkdir -p "$BATS_TEST_TMPDIR/elsewhere"
  mv "$BIN/kav_picker.exe" "$BATS_TEST_TMPDIR/elsewhere/"
  run_kav $'0\n' mixedcase
  [ "$status" != 0 ] && [ "$dir" = "$(shown_path "$TREE")" ]
  [[ "$(messages)" == *kav_picker.exe* ]]
  SESSION_START="set \"KAV_PICKER=$(win "$BATS_TEST_TMPDIR/elsewhere/kav_picker.exe")\""$'\r\n'
  run_kav $'1\n' mixedcase
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/deep/MIXEDcase")" ] || { echo "$status in $dir: $err"; return 1; }

  # A KAV_PICKER that names no file is said with its value; one that is no
  # program, with the system's reason in words.
  local missing
  missing=$(win "$BATS_TEST_TMPDIR/elsewhere/no_such.exe")
  SESSION_START="set \"KAV_PICKER=$missing\""$'\r\n'
  run_kav $'1\n' mixedcase
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$status in $dir: $err"; return 1; }
  [ "$(messages)" = "kav: KAV_PICKER is set to \"$missing\", which is no file: set it to the path of kav_picker.exe" ] ||
    { echo "$err"; return 1; }
  printf 'not a program\r\n' >"$BATS_TEST_TMPDIR/elsewhere/text.exe"
  SESSION_START="set \"KAV_PICKER=$(win "$BATS_TEST_TMPDIR/elsewhere/text.exe")\""$'\r\n'
  run_kav $'1\n' mixedcase
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$status in $dir: $err"; return 1; }
  [[ "$(messages)" == "kav: cannot run $(win "$BATS_TEST_TMPDIR/elsewhere/text.exe"): "?* ]] && [[ "$(messages)" != *%1* ]] ||
    { echo "$err"; return 1; }
}

@test "a kav_choose.exe that cannot be found is named, with status 9009" {
  mv "$BIN/kav_choose.exe" "$BATS_TEST_TMPDIR/"
  run direct_status mixedcase
  # A Unix parent sees the status modulo 256: 9009 is 49.
  [ "$status" = $((9009 % 256)) ]
  [[ "$(cat "$BATS_TEST_TMPDIR/err")" == *kav_choose.exe* ]]
  # KAV_CHOOSE naming no file is said, with its value.
  local missing
  missing=$(win "$BATS_TEST_TMPDIR/no_such.exe")
  KAV_CHOOSE=$missing run direct_status mixedcase
  [ "$status" = $((9009 % 256)) ]
  [ "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err")" = "kav: KAV_CHOOSE is set to \"$missing\", which is no file: set it to the path of kav_choose.exe" ] ||
    { cat "$BATS_TEST_TMPDIR/err"; return 1; }
  # A value in quotes is taken without them.
  KAV_CHOOSE="\"$(win "$BATS_TEST_TMPDIR/kav_choose.exe")\"" run direct_status single_one
  [ "$status" = 0 ] || { echo "quoted: $status"; cat "$BATS_TEST_TMPDIR/err"; return 1; }
}

# chooser_script FILE ARGS: a cmd script FILE that runs kav_choose.exe on
# ARGS (as they stand), with TEMP and TMP the test's own.
chooser_script() {
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\n"%s" %s\r\n' "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" \
    "$(win "$BIN/kav_choose.exe")" "$2" >"$1"
}

# hold_replies SECONDS: the pipe replies_pipe, held open and silent for
# SECONDS by the process holder.
hold_replies() {
  mkfifo "$BATS_TEST_TMPDIR/replies_pipe"
  sleep "$1" >"$BATS_TEST_TMPDIR/replies_pipe" &
  holder=$!
}

# start_own_session SCRIPT: runs the cmd script SCRIPT in the tree in a
# session of its own, standard input from the pipe replies_pipe, and sets
# session to its id (the pid of the process it starts). Every program it
# starts under Wine stays in that session, so the test finds its own
# programs there and never looks at other runs of Wine on the machine.
# WALK_WORD, when set, is the script's argument.
start_own_session() {
  (cd "$TREE" && exec setsid setarch -R wine cmd /c "$(win "$1")" ${WALK_WORD-}) <"$BATS_TEST_TMPDIR/replies_pipe" \
    >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" &
  session=$!
  local _
  for _ in $(seq 50); do
    [ "$(ps -o sid= -p "$session" | tr -d ' ')" = "$session" ] && return 0
    sleep 0.1
  done
  echo "the session got no id of its own"
  return 1
}

# in_session PROGRAM: the pids of the live processes of the test's session
# that run PROGRAM.
in_session() {
  ps -o pid=,stat=,args= --sid "$session" | awk -v program="$1" '$2 !~ /^Z/ && index($0, program) { print $1 }'
}

# now_ms: the time in milliseconds.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The session's programs have all ended (under Wine they are reaped a
# moment after the session's first process).
session_ended() {
  local _
  for _ in $(seq 50); do
    [ -z "$(ps -o stat= --sid "$session" | grep -v '^Z')" ] && return 0
    sleep 0.1
  done
  echo "still running in the session:"
  ps -o pid=,stat=,args= --sid "$session"
  return 1
}

@test "Ctrl-C at the picker ends kav_choose.exe with nothing left in TEMP" {
  # Wine gives these programs no console to press Ctrl-C in; SIGINT is what
  # it turns into the same event. Windows' cmd waits out a Ctrl-C while a
  # program runs, but Wine's dies of it, so the event goes to
  # kav_choose.exe alone, and the picker is ended by it.
  local holder
  hold_replies 30
  chooser_script "$BATS_TEST_TMPDIR/ctrl_c.cmd" 'mixedcase'
  start_own_session "$BATS_TEST_TMPDIR/ctrl_c.cmd" || { kill "$holder"; return 1; }
  local _
  for _ in $(seq 100); do
    grep -q '\*' "$BATS_TEST_TMPDIR/err" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$(find "$KAV_TEMP" -name '.kav.*')" ] || { kill "$holder"; echo "the picker never came"; return 1; }
  local chooser
  chooser=$(in_session kav_choose.exe)
  [ -n "$chooser" ] && [ -n "$(in_session kav_picker.exe)" ] || { kill "$holder"; echo "not both running"; return 1; }
  kill -INT $chooser
  local code=0
  wait "$session" || code=$?
  kill "$holder" 2>/dev/null || true
  [ "$code" = 130 ] || { echo "status $code"; return 1; }
  no_kav_folder_left
  session_ended
}

@test "Ctrl-C during the walk, before any candidate, ends it at once with status 130" {
  mkdir -p "$TREE"/big/{a..p}/{a..p}/{a..p}/{a..d}
  chooser_script "$BATS_TEST_TMPDIR/walk.cmd" 'no_such_name'
  local holder
  hold_replies 120
  # The whole walk, for the measure.
  local start whole code=0
  start=$(now_ms)
  start_own_session "$BATS_TEST_TMPDIR/walk.cmd" || { kill "$holder"; return 1; }
  wait "$session" || code=$?
  whole=$(($(now_ms) - start))
  [ "$code" = 1 ] || { kill "$holder"; echo "whole walk: status $code"; return 1; }
  # Interrupted early in it, it ends in far less.
  start=$(now_ms)
  start_own_session "$BATS_TEST_TMPDIR/walk.cmd" || { kill "$holder"; return 1; }
  local chooser="" _
  for _ in $(seq 100); do
    chooser=$(in_session kav_choose.exe)
    [ -n "$chooser" ] && break
    sleep 0.05
  done
  [ -n "$chooser" ] || { kill "$holder"; echo "kav_choose.exe never ran"; return 1; }
  sleep 0.3
  kill -INT $chooser
  code=0
  wait "$session" || code=$?
  local interrupted=$(($(now_ms) - start))
  kill "$holder" 2>/dev/null || true
  [ "$code" = 130 ] || { echo "status $code"; return 1; }
  [ "$interrupted" -lt $((whole / 2)) ] || { echo "interrupted after $interrupted ms; the whole walk takes $whole ms"; return 1; }
  [ -z "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err" | grep -v '^kav: ' || true)" ]
  no_kav_folder_left
  session_ended
}

# check_pages COUNT: err shows COUNT pages of ten entries each, every one a
# whole path of a "hit" directory, and the directory entered is slot 3 of
# the last one.
check_pages() {
  local pages slot3
  pages=$(printf '%s' "$err" | tr -d '\r' | grep -c '^	0: ' || true)
  [ "$pages" = "$1" ] || { echo "$pages pages: $err"; return 1; }
  local lines
  lines=$(printf '%s' "$err" | tr -d '\r' | grep -c '^	[0-9]: ' || true)
  [ "$lines" = $(($1 * 10)) ] || { echo "$lines entries: $err"; return 1; }
  if printf '%s' "$err" | tr -d '\r' | grep '^	[0-9]: ' | grep -qv '^	[0-9]: big\\[a-p]\\[a-p]\\[a-p]\\hit$'; then
    echo "a partial or foreign entry: $err"
    return 1
  fi
  slot3=$(printf '%s' "$err" | tr -d '\r' | grep '^	3: ' | tail -n 1)
  [ "$status" = 0 ] && [ "$dir" = "$(win "$TREE")\\${slot3#*: }" ] || { echo "$status in $dir, not ${slot3#*: }: $err"; return 1; }
}

@test "the first page comes while the walk goes on, and every page asked for is whole" {
  mkdir -p "$TREE"/big/{a..p}/{a..p}/{a..p}/{hit,miss}
  # Pages asked for faster than the walk finds them: the replies are all
  # there at once.
  run_kav $'\n\n\r\n3\n' hit
  check_pages 4
  # And slower: after the walk has ended.
  mkfifo "$BATS_TEST_TMPDIR/slow_replies"
  (sleep 8; printf '\n\n3\n') >"$BATS_TEST_TMPDIR/slow_replies" &
  REPLIES_FROM=$BATS_TEST_TMPDIR/slow_replies run_kav "" hit
  check_pages 3
  # The first prompt comes long before the walk ends: measured against a
  # whole walk, for a word that matches nothing.
  chooser_script "$BATS_TEST_TMPDIR/walk.cmd" '%1'
  local holder start whole first code=0 _
  hold_replies 120
  start=$(now_ms)
  WALK_WORD=no_such_name start_own_session "$BATS_TEST_TMPDIR/walk.cmd" || { kill "$holder"; return 1; }
  wait "$session" || code=$?
  whole=$(($(now_ms) - start))
  start=$(now_ms)
  WALK_WORD=hit start_own_session "$BATS_TEST_TMPDIR/walk.cmd" || { kill "$holder"; return 1; }
  for _ in $(seq 600); do
    grep -q '\*' "$BATS_TEST_TMPDIR/err" 2>/dev/null && break
    sleep 0.02
  done
  first=$(($(now_ms) - start))
  kill -INT $(in_session kav_choose.exe) 2>/dev/null || true
  wait "$session" || true
  kill "$holder" 2>/dev/null || true
  [ "$first" -lt $((whole / 2)) ] || { echo "first prompt after $first ms; the whole walk takes $whole ms"; return 1; }
  # An input that ends turns every page, and the list runs out.
  run_kav $'\n' hit
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$status in $dir"; return 1; }
  [ "$(printf '%s' "$err" | tr -d '\r' | grep -c '^	[0-9]: ')" = 4096 ]
}

@test "a run removes the folders that killed runs left behind, never a live run's" {
  # A killed run's: its list file held by no one.
  mkdir "$KAV_TEMP/.kav.0badf00d"
  printf 'old\nlist\n' >"$KAV_TEMP/.kav.0badf00d/kav_dirs_found.txt"
  : >"$KAV_TEMP/.kav.0badf00d/kav_dir_selected.txt"
  # One with no list file yet, just made: it may be a run's in its first moment.
  mkdir "$KAV_TEMP/.kav.12345678"
  # A live run, its picker waiting.
  local holder
  hold_replies 60
  chooser_script "$BATS_TEST_TMPDIR/live.cmd" 'mixedcase'
  start_own_session "$BATS_TEST_TMPDIR/live.cmd" || { kill "$holder"; return 1; }
  local live="" _
  for _ in $(seq 100); do
    live=$(find "$KAV_TEMP" -mindepth 1 -maxdepth 1 -name '.kav.*' ! -name .kav.0badf00d ! -name .kav.12345678)
    [ -n "$live" ] && grep -q '\*' "$BATS_TEST_TMPDIR/err" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$live" ] || { kill "$holder"; echo "the live run never came"; return 1; }
  local live_session=$session
  # Another run, with a picker of its own.
  session=""
  KEEP_FOLDERS=1 run_kav $'0\n' mixedcase
  [ "$status" = 0 ] || { kill "$holder"; echo "status $status: $err"; return 1; }
  local gone=yes made=no alive=no
  [ -e "$KAV_TEMP/.kav.0badf00d" ] && gone=no
  [ -d "$KAV_TEMP/.kav.12345678" ] && made=yes
  [ -e "$live/kav_dirs_found.txt" ] && alive=yes
  kill -INT $(session=$live_session in_session kav_choose.exe) 2>/dev/null || true
  wait "$live_session" || true
  kill "$holder" 2>/dev/null || true
  rmdir "$KAV_TEMP/.kav.12345678"
  [ "$gone" = yes ] || { echo "the killed run's folder is still there"; return 1; }
  [ "$made" = yes ] || { echo "a folder in its first moment was removed"; return 1; }
  [ "$alive" = yes ] || { echo "the live run's list was removed"; return 1; }
  no_kav_folder_left
}
