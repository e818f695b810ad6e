# shellcheck shell=bash
# What the shell suites share: the tree of awkward names, the checks made
# after every run, a picker that first changes the tree, and a shell typed
# at in tmux. Loaded with bats' `load`; needs KAV_CHOOSE and KAV_PICKER (the
# built finder and picker), which CTest sets.

SHELL_DIR="$BATS_TEST_DIRNAME/../../shell"

# need_shell NAME PATH: skips the test, saying why, when the shell is not
# there (CTest passes its path as found when configuring).
need_shell() {
  [ -n "$2" ] && [ -x "$2" ] ||
    skip "$1 is not installed (scripts/install-deps installs it where it can be had)"
}

# make_tree: the tree every test starts in, under $TREE, and an empty
# temporary directory $KAV_TMP for kav's private directory. AWKWARD holds
# the names that each get a directory of that name inside one of that name.
make_tree() {
  TREE="$BATS_TEST_TMPDIR/tree"
  KAV_TMP="$BATS_TEST_TMPDIR/tmp"
  MARKS="$BATS_TEST_TMPDIR/marks"
  SHIMS="$BATS_TEST_TMPDIR/shims"
  mkdir -p "$TREE" "$KAV_TMP" "$MARKS" "$SHIMS"
  # Were a name ever run as a command, these would leave a mark.
  local tool name
  for tool in ls touch; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\n' "$tool" "$MARKS" >"$SHIMS/$tool"
    chmod +x "$SHIMS/$tool"
  done
  for name in "${AWKWARD[@]}"; do mkdir -p "$TREE/$name/$name"; done
  mkdir -p "$TREE/MixedCase" "$TREE/deep/er/MIXEDcase" "$TREE/.hidden/target_h"
}

# parser_tree: $TREE/pkgs/@babel/parser/src and $TREE/src/parser, for
# several words.
parser_tree() { mkdir -p "$TREE/pkgs/@babel/parser/src" "$TREE/src/parser"; }

# page_tree: $TREE/pages/p00 ... p24, three pages of candidates for `kav p`.
page_tree() {
  local i
  for i in $(seq -w 0 24); do mkdir -p "$TREE/pages/p$i"; done
}

# nothing_left: no private directory of kav's in $KAV_TMP (the shells keep
# files of their own there), nothing run, nothing made by a name.
nothing_left() {
  local left
  left=$(find "$KAV_TMP" -mindepth 1 -maxdepth 1 -name '.kav.*')
  [ -z "$left" ] || { echo "left behind: $left"; return 1; }
  [ ! -e "$MARKS/ran" ] || { echo "ran: $(cat "$MARKS/ran")"; return 1; }
  [ -z "$(find "$BATS_TEST_TMPDIR" -name pwned)" ] || { echo "a name was run: pwned made"; return 1; }
}

# slow_finder: a kav_choose whose every read of a directory takes 0.3 s
# (strace delays the system call), so that its walk is still going when
# the test presses Ctrl-C. Its path in SLOW. strace keeps the signal from
# itself and hands it to kav_choose, and ends with kav_choose's status.
slow_finder() {
  SLOW="$BATS_TEST_TMPDIR/slow_kav_choose"
  printf '#!/bin/sh\nexec strace -f -qq -o /dev/null -e trace=getdents64 -e inject=getdents64:delay_enter=300000 %s "$@"\n' \
    "$KAV_CHOOSE" >"$SLOW"
  chmod +x "$SLOW"
  mkdir -p "$TREE/slow/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a"
}

# picker_that_first SCRIPT: $BATS_TEST_TMPDIR/picker, a picker that first
# runs SCRIPT (while the page would be shown), then is the real one.
picker_that_first() {
  printf '#!/bin/sh\n%s\nexec "%s" "$@"\n' "$1" "$KAV_PICKER" >"$BATS_TEST_TMPDIR/picker"
  chmod +x "$BATS_TEST_TMPDIR/picker"
}

# start_tmux COMMAND...: COMMAND in a fresh tmux server of this test's own,
# 160 by 50, in a clean environment with $KAV_TMP as TMPDIR.
start_tmux() {
  SOCKET="kav_test_$$_${BATS_TEST_NUMBER}_$RANDOM"
  SOCKETS+=("$SOCKET")
  local command
  printf -v command '%q ' env -i HOME="$BATS_TEST_TMPDIR" PATH="$SHIMS:$PATH" TERM=screen LC_ALL=C.UTF-8 \
    TMPDIR="$KAV_TMP" KAV_PICKER="$KAV_PICKER" KAV_CHOOSE="$KAV_CHOOSE" "$@"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 160 -y 50 "$command"
}

stop_tmux() {
  local socket
  for socket in "${SOCKETS[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
}

type_line() { tmux -L "$SOCKET" send-keys -l "$1"; tmux -L "$SOCKET" send-keys Enter; }

screen() { tmux -L "$SOCKET" capture-pane -p -J; }

# wait_for_text TEXT: waits until TEXT stands anywhere on the screen, at
# most twenty seconds (a shell that starts .NET takes a while).
wait_for_text() {
  local _
  for _ in $(seq 400); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "never on the screen: $1"
  screen
  return 1
}

# wait_for_file FILE: waits until FILE has something in it, at most twenty
# seconds, and prints it.
wait_for_file() {
  local _
  for _ in $(seq 400); do
    [ -s "$1" ] && { cat "$1"; return 0; }
    sleep 0.05
  done
  echo "never written: $1"
  screen
  return 1
}

# wait_for_prompt: waits until the line the cursor is on is $PROMPT alone,
# so that what is typed next goes to the shell and not to a program that is
# still running, at most twenty seconds.
wait_for_prompt() {
  local _ line
  for _ in $(seq 400); do
    line=$(tmux -L "$SOCKET" capture-pane -p | sed -n "$(($(tmux -L "$SOCKET" display -p "#{cursor_y}") + 1))p")
    [ "${line%"${line##*[! ]}"}" = "$PROMPT" ] && return 0
    sleep 0.05
  done
  echo "the prompt never came back"
  screen
  return 1
}

# type_command LINE: LINE typed at the shell's prompt, and Enter once the
# shell shows it there, so that wait_for_prompt cannot take the prompt it
# stood on for the one that comes back after it.
type_command() {
  tmux -L "$SOCKET" send-keys -l "$1"
  wait_for_text "$PROMPT $1"
  tmux -L "$SOCKET" send-keys Enter
}
