#!/usr/bin/env bats
# kav.cmd and kav_choose.exe under Wine, watched while they run: each run
# goes in a session of its own, so that the test can find its programs,
# interrupt them and measure them, and never touches another run of Wine.
#
# Needs KAV_WINDOWS_BUILD (the cross build tree) and a running wineserver
# for WINEPREFIX; CTest provides both.

load kav_cmd_common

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

# session_running: the session's first process has not ended.
session_running() {
  local state
  state=$(ps -o stat= -p "$session" 2>/dev/null) && [[ $state != Z* ]]
}

# wait_session [SECONDS]: waits at most SECONDS (60) for the session's
# first process to end, and sets code to its status. Past that it shows
# what still runs in the session, ends it all and fails.
wait_session() {
  local limit=${1:-60} _
  for _ in $(seq $((limit * 10))); do
    session_running || break
    sleep 0.1
  done
  if session_running; then
    echo "the session still runs after $limit s:"
    ps -o pid=,stat=,wchan:24=,etime=,args= --sid "$session"
    local pids
    pids=$(ps -o pid= --sid "$session")
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    wait "$session" 2>/dev/null || true
    return 1
  fi
  code=0
  wait "$session" || code=$?
}

# walk_begun PID: waits (at most 10 s) until the program PID has a
# directory below the tree's big/ open, so that it is past its start-up
# and into its walk.
walk_begun() {
  local _
  for _ in $(seq 200); do
    find "/proc/$1/fd" -mindepth 1 -maxdepth 1 -lname "$TREE/big/*" 2>/dev/null | grep -q . && return 0
    sleep 0.05
  done
  echo "the walk of $1 never began"
  return 1
}

# wait_for_page: waits, at most ten seconds, until the picker's prompt
# stands in what the session wrote on standard error; what then is there
# is the caller's to check.
wait_for_page() {
  local _
  for _ in $(seq 100); do
    grep -q '\*' "$BATS_TEST_TMPDIR/err" 2>/dev/null && return 0
    sleep 0.1
  done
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

@test "Ctrl-C at the picker ends kav_choose.exe with nothing left in TEMP, and kav.cmd passes its 130 on" {
  # Wine gives these programs no console to press Ctrl-C in; SIGINT is what
  # it turns into the same event. Windows' cmd waits out a Ctrl-C while a
  # program runs, but Wine's dies of it, so the event goes to
  # kav_choose.exe alone, and the picker is ended by it.
  chooser_script "$BATS_TEST_TMPDIR/ctrl_c.cmd" 'mixedcase'
  # kav.cmd, handed over to, so that its errorlevel is the session's status.
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\n"%s" mixedcase\r\n' "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" \
    "$(win "$BIN/kav.cmd")" >"$BATS_TEST_TMPDIR/kav_ctrl_c.cmd"
  local script holder
  for script in ctrl_c.cmd kav_ctrl_c.cmd; do
    rm -f "$BATS_TEST_TMPDIR/replies_pipe" "$BATS_TEST_TMPDIR/err"
    hold_replies 30
    start_own_session "$BATS_TEST_TMPDIR/$script" || { kill "$holder"; return 1; }
    wait_for_page
    [ -n "$(find "$KAV_TEMP" -name '.kav.*')" ] || { kill "$holder"; echo "$script: the picker never came"; return 1; }
    local chooser
    chooser=$(in_session kav_choose.exe)
    [ -n "$chooser" ] && [ -n "$(in_session kav_picker.exe)" ] || { kill "$holder"; echo "$script: not both running"; return 1; }
    kill -INT $chooser
    local code=0
    wait_session || { kill "$holder"; return 1; }
    kill "$holder" 2>/dev/null || true
    [ "$code" = 130 ] || { echo "$script: status $code"; return 1; }
    no_kav_folder_left
    session_ended
  done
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
  wait_session || { kill "$holder"; return 1; }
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
  # Ctrl-C before the program has set up its handling ends it the system's
  # way: the walk must be under way.
  walk_begun $chooser || { kill "$holder"; wait_session 5 || true; return 1; }
  kill -INT $chooser
  wait_session || { kill "$holder"; return 1; }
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
  wait_session || { kill "$holder"; return 1; }
  whole=$(($(now_ms) - start))
  start=$(now_ms)
  WALK_WORD=hit start_own_session "$BATS_TEST_TMPDIR/walk.cmd" || { kill "$holder"; return 1; }
  for _ in $(seq 600); do
    grep -q '\*' "$BATS_TEST_TMPDIR/err" 2>/dev/null && break
    sleep 0.02
  done
  first=$(($(now_ms) - start))
  kill -INT $(in_session kav_choose.exe) 2>/dev/null || true
  wait_session || { kill "$holder"; return 1; }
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
  session=$live_session
  kill -INT $(in_session kav_choose.exe) 2>/dev/null || true
  wait_session || { kill "$holder"; return 1; }
  kill "$holder" 2>/dev/null || true
  rmdir "$KAV_TEMP/.kav.12345678"
  [ "$gone" = yes ] || { echo "the killed run's folder is still there"; return 1; }
  [ "$made" = yes ] || { echo "a folder in its first moment was removed"; return 1; }
  [ "$alive" = yes ] || { echo "the live run's list was removed"; return 1; }
  no_kav_folder_left
}

# swap_then_reply SWAP REPLY: into the pipe replies_pipe, once kav's page
# has come (the prompt on standard error), runs the shell command SWAP,
# then writes REPLY. In the background, as the process swapper.
swap_then_reply() {
  rm -f "$BATS_TEST_TMPDIR/err" "$BATS_TEST_TMPDIR/replies_pipe"
  mkfifo "$BATS_TEST_TMPDIR/replies_pipe"
  (
    local _
    for _ in $(seq 200); do
      grep -q '\*' "$BATS_TEST_TMPDIR/err" 2>/dev/null && break
      sleep 0.05
    done
    eval "$1"
    printf '%s' "$2"
  ) >"$BATS_TEST_TMPDIR/replies_pipe" &
  swapper=$!
}

@test "a directory renamed and replaced while the page waits, by a link or by another: never entered, and status 1" {
  local outside=$BATS_TEST_TMPDIR/outside here=$TREE/here
  # Each row: the swap done while the page waits, and what kav says after
  # the page. The current directory is here; the page shows e_target
  # and d\target, and 1 is picked.
  local rows=(
    "mv '$here/d' '$here/d_away' && ln -s '$outside' '$here/d'|kav: 'd\\target' is not the directory that was listed any more: a link or a file stands in its way now"
    "mv '$here/d/target' '$here/d/target_away' && ln -s '$outside/target' '$here/d/target'|kav: 'd\\target' is not the directory that was listed any more: a link or a file stands in its way now"
    # Another plain folder in its place, or in place of one on its way:
    # only the identity taken as it was listed tells.
    "mv '$here/d/target' '$here/d/target_away' && mkdir '$here/d/target'|kav: 'd\\target' is not the directory that was listed any more: another directory stands in its place now"
    "mv '$here/d' '$here/d_away' && mkdir -p '$here/d/target'|kav: 'd\\target' is not the directory that was listed any more: another directory stands in its place now"
    # The current directory itself, which Windows holds and Wine does not:
    # cmd would enter d\target in the new one, and kav goes back.
    "mv '$here' '$TREE/here_moved' && mkdir -p '$here/d/target'|kav: the directory entered is not the one that was listed: it, or one on the way to it, was moved or replaced"
  )
  local row swap said swapper
  for row in "${rows[@]}"; do
    IFS='|' read -r swap said <<<"$row"
    rm -rf "$here" "$TREE/here_moved" "$outside"
    mkdir -p "$here/d/target" "$here/e_target" "$outside/target"
    swap_then_reply "$swap" $'1\n'
    SESSION_START="cd /d \"$(win "$here")\""$'\r\n' REPLIES_FROM=$BATS_TEST_TMPDIR/replies_pipe run_kav "" target
    wait "$swapper"
    [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$here")" ] || { echo "$swap: status $status in $dir: $err"; return 1; }
    # After the page's prompt, which the reply does not end here.
    [ "$(printf '%s' "${err##*\*}" | tr -d '\r')" = "$said" ] || { echo "$swap: $err"; return 1; }
  done
}

@test "the sweep never follows a link: one in place of each folder and file of ours is left, and what it leads to" {
  local victim=$BATS_TEST_TMPDIR/victim
  mkdir -p "$victim/run" "$victim/cmd"
  local file
  for file in run/kav_dirs_found.txt run/kav_dir_selected.txt cmd/kav_chosen.txt cmd/kav_check.txt \
    list.txt selected.txt chosen.txt check.txt hard.txt; do
    printf 'precious\n' >"$victim/$file"
  done
  # A folder of ours as a dead run leaves it: made an hour ago.
  dead_folder() {
    mkdir "$KAV_TEMP/$1"
    shift
    for file in "$@"; do printf 'old\n' >"$KAV_TEMP/$file"; done
  }
  ln -s "$victim/run" "$KAV_TEMP/.kav.0badf001"
  dead_folder .kav.0badf002 .kav.0badf002/kav_dir_selected.txt
  ln -s "$victim/list.txt" "$KAV_TEMP/.kav.0badf002/kav_dirs_found.txt"
  dead_folder .kav.0badf003 .kav.0badf003/kav_dirs_found.txt
  ln -s "$victim/selected.txt" "$KAV_TEMP/.kav.0badf003/kav_dir_selected.txt"
  dead_folder .kav.0badf004
  ln "$victim/hard.txt" "$KAV_TEMP/.kav.0badf004/kav_dirs_found.txt"
  ln -s "$victim/cmd" "$KAV_TEMP/.kav.cmd.101"
  dead_folder .kav.cmd.102 .kav.cmd.102/kav_check.txt
  ln -s "$victim/chosen.txt" "$KAV_TEMP/.kav.cmd.102/kav_chosen.txt"
  dead_folder .kav.cmd.103 .kav.cmd.103/kav_chosen.txt
  ln -s "$victim/check.txt" "$KAV_TEMP/.kav.cmd.103/kav_check.txt"
  # Those that go: dead runs' folders as they leave them.
  dead_folder .kav.0badf005 .kav.0badf005/kav_dirs_found.txt .kav.0badf005/kav_dir_selected.txt
  dead_folder .kav.cmd.104 .kav.cmd.104/kav_check.txt .kav.cmd.104/kav_chosen.txt
  dead_folder .kav.cmd.105
  # Those that stay: one that holds another name, and one made just now.
  dead_folder .kav.cmd.106 .kav.cmd.106/kav_chosen.txt .kav.cmd.106/other.txt
  find "$KAV_TEMP" -mindepth 1 -maxdepth 1 -type d -exec touch -d '-1 hour' {} +
  mkdir "$KAV_TEMP/.kav.cmd.107"

  # A run that shows a page, as any run would sweep.
  KEEP_FOLDERS=1 run_kav $'0\n' mixedcase
  [ "$status" = 0 ] || { echo "status $status: $err"; return 1; }
  local left
  left=$(cd "$victim" && find . -type f -exec grep -L '^precious$' {} + ; cd "$victim" && find . -type f | wc -l)
  [ "$left" = 9 ] || { echo "the victim lost some: $left"; return 1; }
  for file in .kav.0badf001 .kav.0badf002/kav_dirs_found.txt .kav.0badf003/kav_dir_selected.txt .kav.cmd.101 \
    .kav.cmd.102/kav_chosen.txt .kav.cmd.103/kav_check.txt; do
    [ -L "$KAV_TEMP/$file" ] || { echo "the link $file was removed"; return 1; }
  done
  for file in .kav.0badf004/kav_dirs_found.txt .kav.cmd.106/kav_chosen.txt .kav.cmd.106/other.txt .kav.cmd.107; do
    [ -e "$KAV_TEMP/$file" ] || { echo "$file was removed"; return 1; }
  done
  for file in .kav.0badf005 .kav.cmd.104 .kav.cmd.105; do
    [ ! -e "$KAV_TEMP/$file" ] || { echo "$file was left"; return 1; }
  done
}

@test "a Ctrl-C that ends cmd leaves kav.cmd's folder, which a later run removes once no kav_choose.exe holds it" {
  local holder
  hold_replies 60
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\nset "PATH=%s;%%PATH%%"\r\ncall kav mixedcase\r\n' \
    "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" "$(win "$BIN")" >"$BATS_TEST_TMPDIR/ctrl_c.cmd"
  start_own_session "$BATS_TEST_TMPDIR/ctrl_c.cmd" || { kill "$holder"; return 1; }
  wait_for_page
  local folder
  folder=$(find "$KAV_TEMP" -mindepth 1 -maxdepth 1 -name '.kav.cmd.*')
  [ -n "$folder" ] || { kill "$holder"; echo "kav.cmd's folder never came"; return 1; }
  local live=$session
  # Held by its kav_choose.exe, it stays, however old it looks.
  touch -d '-1 hour' "$folder"
  session=""
  KEEP_FOLDERS=1 run_kav "" single_one
  local first=$status
  session=$live
  [ -d "$folder" ] || { kill "$holder"; echo "a live run's folder was removed"; return 1; }
  [ "$first" = 0 ] || { kill "$holder"; echo "status $first: $err"; return 1; }
  # Ctrl-C reaches cmd and its programs alike, and Wine's cmd dies of it.
  kill -INT $(in_session cmd.exe) $(in_session kav_choose.exe)
  wait_session || { kill "$holder"; return 1; }
  kill "$holder" 2>/dev/null || true
  session_ended
  [ -d "$folder" ] || { echo "cmd ended, and its folder went with it: nothing to show"; return 1; }
  # Changed just now, as between kav.cmd's steps, it stays; left a while,
  # it goes.
  touch "$folder"
  KEEP_FOLDERS=1 run_kav "" single_one
  [ -d "$folder" ] || { echo "a folder just left was removed"; return 1; }
  touch -d '-2 minutes' "$folder"
  run_kav "" single_one
  [ "$status" = 0 ] || { echo "status $status: $err"; return 1; }
}

@test "a run's own clean-up never follows a link put in the place of its files while the page waits" {
  local victim=$BATS_TEST_TMPDIR/victim file swapper
  mkdir -p "$victim"
  for file in kav_dirs_found.txt kav_dir_selected.txt; do
    printf 'precious\n' >"$victim/$file"
    swap_then_reply "folder=\$(ls -d '$KAV_TEMP'/.kav.????????) && rm \"\$folder/$file\" && ln -s '$victim/$file' \"\$folder/$file\"" $'q\n'
    KEEP_FOLDERS=1 REPLIES_FROM=$BATS_TEST_TMPDIR/replies_pipe run_kav "" mixedcase
    wait "$swapper"
    [ "$status" = 1 ] || { echo "$file: status $status: $err"; return 1; }
    [ "$(cat "$victim/$file")" = precious ] || { echo "$file: the victim is gone"; return 1; }
    # The link is left alone, and with it the folder.
    [ -L "$(ls -d "$KAV_TEMP"/.kav.????????)/$file" ] || { echo "$file: the link went"; return 1; }
    rm -r "$KAV_TEMP"/.kav.*
  done
}

@test "kav.cmd's own clean-up never follows a link put in its folder while the page waits" {
  local victim=$BATS_TEST_TMPDIR/victim swapper
  mkdir -p "$victim/inside"
  printf 'precious\n' >"$victim/file.txt"
  printf 'precious\n' >"$victim/inside/file.txt"
  # Each row: what is put in kav.cmd's folder (a link to the victim, by
  # the name given), the status, and what kav says after the page.
  local rows=(
    "ln -s '$victim'|other|0|"
    "ln -s '$victim/file.txt'|kav_chosen.txt|1|kav: cannot write the chosen directory"
  )
  local row link name code said
  for row in "${rows[@]}"; do
    IFS='|' read -r link name code said <<<"$row"
    swap_then_reply "$link \"\$(ls -d '$KAV_TEMP'/.kav.cmd.*)/$name\"" $'0\n'
    KEEP_FOLDERS=1 REPLIES_FROM=$BATS_TEST_TMPDIR/replies_pipe run_kav "" mixedcase
    wait "$swapper"
    [ "$status" = "$code" ] || { echo "$name: status $status: $err"; return 1; }
    [ "$(printf '%s' "${err##*\*}" | tr -d '\r')" = "$said" ] || { echo "$name: $err"; return 1; }
    [ "$(cat "$victim/file.txt" "$victim/inside/file.txt")" = $'precious\nprecious' ] || { echo "$name: the victim lost some"; return 1; }
    # The link stays, and with it the folder: nothing else of ours.
    [ "$(ls -A "$KAV_TEMP"/.kav.cmd.*)" = "$name" ] || { echo "$name: left $(ls -A "$KAV_TEMP"/.kav.cmd.*)"; return 1; }
    rm -r "$KAV_TEMP"/.kav.cmd.*
  done
}
