#!/usr/bin/env bats
# The line that a long search shows on the terminal before any picker
# holds it: kav in bash in tmux, with kav_choose's reads of directories
# slowed down (KAV_SLOW_WALK, preloaded into it alone); and the places it
# must never show. Needs tmux, KAV_CHOOSE, KAV_PICKER and KAV_SLOW_WALK;
# CTest sets them.

load shells_common

setup() {
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  : "${KAV_SLOW_WALK:?set KAV_SLOW_WALK to the built kav_slow_walk module}"
  TREE="$BATS_TEST_TMPDIR/tree"
  KAV_TMP="$BATS_TEST_TMPDIR/tmp"
  mkdir -p "$KAV_TMP"
  # Four levels of four: 340 directories; at 40 ms a read, two reads a
  # directory, the walk takes seconds on any number of threads.
  local a b c d
  for a in 1 2 3 4; do for b in 1 2 3 4; do for c in 1 2 3 4; do for d in 1 2 3 4; do
    mkdir -p "$TREE/d$a/d$b/d$c/d$d"
  done; done; done; done
  mkdir -p "$TREE/d4/d4/d4/d4/late" "$TREE/d4/d4/d4/d3/late" "$TREE/early1" "$TREE/early2"
  # kav_choose, slowed.
  SLOW="$BATS_TEST_TMPDIR/slow_choose"
  printf '#!/bin/sh\nKAV_TEST_READ_DELAY_MS=40 LD_PRELOAD=%s exec %s "$@"\n' "'$KAV_SLOW_WALK'" "'$KAV_CHOOSE'" >"$SLOW"
  chmod +x "$SLOW"
  SOCKET=
}

teardown() {
  [ -z "$SOCKET" ] || tmux -L "$SOCKET" kill-server 2>/dev/null || true
}

# start_bash [TERM [LC_ALL]]: an interactive bash in a fresh tmux server,
# kav sourced and running the slowed kav_choose, in the test tree.
start_bash() {
  # A server of its own each time: one just killed may still hold its
  # socket for a moment.
  STARTS=$((${STARTS:-0} + 1))
  SOCKET="kav_progress_$$_${BATS_TEST_NUMBER}_$STARTS"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 100 -y 30 \
    "env -i HOME='$BATS_TEST_TMPDIR' PATH='$PATH' TERM='${1:-screen}' LC_ALL='${2:-C}' TMPDIR='$KAV_TMP' KAV_PICKER='$KAV_PICKER' KAV_CHOOSE='$SLOW' PS1='$ ' bash --norc --noprofile -i"
  type_line "source '$SHELL_DIR/kav.sh'"
  type_line "cd '$TREE'"
}

# nothing_of_the_line PATTERN: no part of the progress line (a line that
# PATTERN finds) stays, on the screen or above it.
nothing_of_the_line() {
  if tmux -L "$SOCKET" capture-pane -p -S - | grep -q "$1"; then
    tmux -L "$SOCKET" capture-pane -p -S -
    return 1
  fi
}

# The screen's lines as they show, without the blanks a redrawn line
# leaves at their ends (shells_common.bash keeps them, with -J).
screen() { tmux -L "$SOCKET" capture-pane -p; }

@test "a long search with no match shows its progress, and the line is gone for the closing message" {
  start_bash
  type_line "kav nomatch; echo \"status \$?\""
  wait_for_text "kav: looking for 'nomatch': "
  # Redrawn as the walk goes on: the count grows.
  local first later _
  first=$(screen | grep -o '[0-9]* directories read')
  for _ in $(seq 40); do
    sleep 0.05
    later=$(screen | grep -o '[0-9]* directories read') || break
    [ "${later%% *}" -gt "${first%% *}" ] && break
  done
  [ -n "$later" ] && [ "${later%% *}" -gt "${first%% *}" ] || { echo "$first, then $later"; screen; return 1; }
  wait_for_text "status 1"
  screen | grep -qxF "kav: no directory below here has 'nomatch' in its name" || { screen; return 1; }
  if screen | grep -qF 'looking for'; then screen; return 1; fi
}

@test "Ctrl-C while the progress line shows blanks it out, and the prompt comes on a clean line" {
  start_bash
  type_line "kav nomatch"
  wait_for_text "kav: looking for 'nomatch': "
  tmux -L "$SOCKET" send-keys C-c
  local _
  for _ in $(seq 200); do
    screen | grep -qx '\$ *' && break
    sleep 0.05
  done
  if screen | grep -qF 'looking for'; then screen; return 1; fi
  screen | grep -qx '\$ *' || { echo "no prompt on a line of its own"; screen; return 1; }
  type_line "echo \"status \$?\""
  wait_for_text "status 130"
}

@test "the progress line is gone when the picker's first page comes" {
  start_bash
  type_line "kav late"
  wait_for_text "kav: looking for 'late': "
  wait_for_text "1: d4/d4/d4/d4/late"
  wait_for_text "*"
  if screen | grep -qF 'looking for'; then screen; return 1; fi
  type_line q
}

@test "two found at once and a long walk after them: the line counts them, and the page comes whole with its prompt" {
  start_bash
  type_line "kav early"
  wait_for_text "directories read, 2 found"
  if screen | grep -qF '0: early1'; then echo "a part of a page, with no prompt"; screen; return 1; fi
  wait_for_text "1: early2"
  wait_for_text "*"
  if screen | grep -qF 'looking for'; then screen; return 1; fi
  type_line 1
  type_line "pwd"
  wait_for_text "$TREE/early2"
}

@test "no progress line under TERM=dumb, in completion, or when the dialogue is not a terminal" {
  start_bash dumb
  type_line "kav nomatch; echo \"status \$?\""
  wait_for_text "status 1"
  if screen | grep -qF 'looking for'; then screen; return 1; fi
  tmux -L "$SOCKET" kill-server
  start_bash
  type_line "'$SLOW' --complete 100 nomatch; echo \"completed \$?\""
  wait_for_text "completed 0"
  type_line "'$SLOW' nomatch 2>'$BATS_TEST_TMPDIR/err'; echo \"to a file \$?\""
  wait_for_text "to a file 1"
  if screen | grep -qF 'looking for'; then screen; return 1; fi
  [ "$(cat "$BATS_TEST_TMPDIR/err")" = "kav: no directory below here has 'nomatch' in its name" ]
  # A pipe for the dialogue, and standard error the terminal.
  "$SLOW" nomatch 3>&1 2>"$BATS_TEST_TMPDIR/err" | cat >"$BATS_TEST_TMPDIR/dialogue" || true
  [ ! -s "$BATS_TEST_TMPDIR/dialogue" ]
}

@test "narrowed while it shows, the line follows the terminal's width and leaves nothing above the page" {
  start_bash
  type_line "kav late"
  wait_for_text "kav: looking for 'late': "
  # The line is wider than this: a terminal that rewraps spreads it over
  # two rows, and the next drawing must take both away.
  tmux -L "$SOCKET" resize-window -x 30
  local _ rows
  for _ in $(seq 40); do
    sleep 0.05
    rows=$(screen | grep -c 'looking for\|irectories\|found') || true
    [ "$rows" = 1 ] && break
  done
  [ "$rows" = 1 ] || { echo "$rows rows of the line"; screen; return 1; }
  screen | grep 'looking for' | awk 'length($0) > 29 { exit 1 }' || { echo "wider than the terminal"; screen; return 1; }
  wait_for_text "1: d4/d4/d4/d4/late"
  wait_for_text "*"
  nothing_of_the_line 'looking for\|irectories\|found'
  type_line q
}

@test "a word of wide characters: the line is blanked out by the columns it fills, not by its characters" {
  # 18 characters in 36 columns.
  local word="日本語日本語日本語日本語日本語日本語"
  mkdir -p "$TREE/d4/d4/d4/d4/$word" "$TREE/d4/d4/d4/d3/$word"
  start_bash screen C.UTF-8
  type_line "kav $word"
  wait_for_text "kav: looking for '$word': "
  wait_for_text "1: d4/d4/d4/d4/$word"
  wait_for_text "*"
  nothing_of_the_line 'looking for\|read, \|found'
  type_line q
}
