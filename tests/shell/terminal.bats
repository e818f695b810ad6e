#!/usr/bin/env bats
# kav in a real terminal: tmux, on a private socket, runs an interactive
# shell with kav sourced; the test types as a person would and reads the
# screen. Needs tmux, KAV_CHOOSE and KAV_PICKER (the built finder and
# picker); CTest sets them.

SHELL_DIR="$BATS_TEST_DIRNAME/../../shell"

setup() {
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  TREE="$BATS_TEST_TMPDIR/tree"
  KAV_TMP="$BATS_TEST_TMPDIR/tmp"
  mkdir -p "$TREE/MixedCase" "$TREE/deep/er/MIXEDcase" "$TREE/a b" "$KAV_TMP"
  SOCKETS=()
}

teardown() {
  local socket
  for socket in "${SOCKETS[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
}

# start_shell SHELL: an interactive SHELL in a fresh tmux server, with kav
# sourced and its directory the test tree.
start_shell() {
  # A server of its own for each shell: one just killed may still hold its
  # socket for a moment.
  SOCKET="kav_test_$$_${BATS_TEST_NUMBER}_$1"
  SOCKETS+=("$SOCKET")
  local command source_line
  case $1 in
    bash) command="bash --norc --noprofile -i"; source_line="source '$SHELL_DIR/kav.sh'" ;;
    zsh) command="zsh -f -i"; source_line="autoload -Uz compinit && compinit -u && source '$SHELL_DIR/kav.sh'" ;;
    fish) command="fish --no-config -i"; source_line="source '$SHELL_DIR/kav.fish'" ;;
  esac
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 160 -y 50 \
    "env -i HOME='$BATS_TEST_TMPDIR' PATH='$PATH' TERM=screen TMPDIR='$KAV_TMP' KAV_PICKER='$KAV_PICKER' KAV_CHOOSE='$KAV_CHOOSE' PS1='$ ' $command"
  type_line "$source_line"
  type_line "cd '$TREE'"
}

type_line() { tmux -L "$SOCKET" send-keys -l "$1"; tmux -L "$SOCKET" send-keys Enter; }

# wait_for LINE: waits until LINE stands on the screen as a whole line (a
# tab shows as blanks there), at most ten seconds.
wait_for() {
  local _
  for _ in $(seq 200); do
    tmux -L "$SOCKET" capture-pane -p | sed 's/[[:space:]]*$//' | grep -qxF -- "$1" && return 0
    sleep 0.05
  done
  echo "never on the screen: $1"
  tmux -L "$SOCKET" capture-pane -p
  return 1
}

# wait_for_text TEXT: waits until TEXT stands anywhere on the screen, at
# most ten seconds.
wait_for_text() {
  local _
  for _ in $(seq 200); do
    tmux -L "$SOCKET" capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "never on the screen: $1"
  tmux -L "$SOCKET" capture-pane -p
  return 1
}

# where_now: the shell's directory, as it writes it into a file.
where_now() {
  local result="$BATS_TEST_TMPDIR/where.$RANDOM"
  type_line "pwd > '$result'"
  local _
  for _ in $(seq 200); do
    [ -s "$result" ] && { cat "$result"; return 0; }
    sleep 0.05
  done
  echo "no answer"
  return 1
}

# no_kav_folder_left: kav's temporary directories are all gone (fish keeps
# files of its own in TMPDIR too).
no_kav_folder_left() {
  local left
  left=$(find "$KAV_TMP" -mindepth 1 -maxdepth 1 -name '.kav.*')
  [ -z "$left" ] || { echo "left behind: $left"; return 1; }
}

@test "a digit typed at the picker's prompt takes the shell there" {
  for shell in bash zsh fish; do
    start_shell "$shell"
    type_line "kav mixedcase"
    wait_for '        1: deep/er/MIXEDcase'
    wait_for '*'
    type_line 1
    [ "$(where_now)" = "$TREE/deep/er/MIXEDcase" ] || { echo "$shell"; return 1; }
    no_kav_folder_left || { echo "$shell"; return 1; }
    tmux -L "$SOCKET" kill-server
  done
}

@test "Ctrl-C and Ctrl-\\ at the picker's prompt stay here and remove the temporary directory" {
  for shell in bash zsh fish; do
    for key in C-c 'C-\'; do
      start_shell "$shell"
      type_line "kav mixedcase"
      wait_for '*'
      tmux -L "$SOCKET" send-keys "$key"
      sleep 0.2
      [ "$(where_now)" = "$TREE" ] || { echo "$shell $key"; return 1; }
      no_kav_folder_left || { echo "$shell $key"; return 1; }
      tmux -L "$SOCKET" kill-server
    done
  done
}

@test "Ctrl-Z at the picker's prompt stops nothing: the picker still takes a reply" {
  for shell in bash zsh fish; do
    start_shell "$shell"
    type_line "kav mixedcase"
    wait_for '*'
    tmux -L "$SOCKET" send-keys C-z
    sleep 0.2
    type_line 1
    [ "$(where_now)" = "$TREE/deep/er/MIXEDcase" ] || { echo "$shell"; return 1; }
    no_kav_folder_left || { echo "$shell"; return 1; }
    tmux -L "$SOCKET" kill-server
  done
}

@test "after kav, cd - goes back to where kav started" {
  for shell in bash zsh fish; do
    start_shell "$shell"
    # Somewhere else before, so that a cd - that missed kav's cd would go there.
    type_line "cd deep"
    type_line "cd .."
    type_line "kav mixedcase"
    wait_for '*'
    type_line 0
    [ "$(where_now)" = "$TREE/MixedCase" ] || { echo "$shell"; return 1; }
    type_line "cd -"
    [ "$(where_now)" = "$TREE" ] || { echo "$shell: cd - went elsewhere"; return 1; }
    tmux -L "$SOCKET" kill-server
  done
}

# complete_and_enter SHELL TEXT DIR: types "kav TEXT", Tab, Enter, and
# expects the shell in DIR afterwards, back in the tree then.
complete_and_enter() {
  tmux -L "$SOCKET" send-keys -l "kav $2"
  tmux -L "$SOCKET" send-keys Tab
  sleep 0.3
  tmux -L "$SOCKET" send-keys Enter
  [ "$(where_now)" = "$3" ] || { echo "$1: kav $2<Tab> went to $(where_now)"; tmux -L "$SOCKET" capture-pane -p; return 1; }
  type_line "cd '$TREE'"
}

@test "Tab completes the names kav would list, quoted, and runs nothing in them" {
  mkdir -p "$TREE/node_modules/x" "$TREE/code" "$TREE/with blank_od" "$TREE/x\$(touch pwned)od" "$TREE/zz/deep_od"
  for shell in bash zsh fish; do
    start_shell "$shell"
    # Several: listed, the word left as typed (bash lists at the second Tab).
    tmux -L "$SOCKET" send-keys -l "kav od"
    tmux -L "$SOCKET" send-keys Tab
    [ "$shell" != bash ] || { sleep 0.3; tmux -L "$SOCKET" send-keys Tab; }
    for name in node_modules code deep_od; do wait_for_text "$name" || { echo "$shell"; return 1; }; done
    tmux -L "$SOCKET" send-keys C-c
    # One: completed whole, then entered.
    complete_and_enter "$shell" blank "$TREE/with blank_od"
    complete_and_enter "$shell" pwned "$TREE/x\$(touch pwned)od"
    complete_and_enter "$shell" "deep mix" "$TREE/deep/er/MIXEDcase"
    [ -z "$(find "$BATS_TEST_TMPDIR" -name pwned)" ] || { echo "$shell ran a name"; return 1; }
    # Options, where an option can stand.
    tmux -L "$SOCKET" send-keys -l "kav -"
    tmux -L "$SOCKET" send-keys Tab
    [ "$shell" != bash ] || { sleep 0.3; tmux -L "$SOCKET" send-keys Tab; }
    wait_for_text "--version" || { echo "$shell"; return 1; }
    tmux -L "$SOCKET" send-keys C-c
    no_kav_folder_left || { echo "$shell"; return 1; }
    tmux -L "$SOCKET" kill-server
  done
}
