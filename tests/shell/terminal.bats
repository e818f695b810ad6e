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
  SHIMS="$BATS_TEST_TMPDIR/shims"
  MARKS="$BATS_TEST_TMPDIR/marks"
  mkdir -p "$TREE/MixedCase" "$TREE/deep/er/MIXEDcase" "$TREE/a b" "$KAV_TMP" "$SHIMS" "$MARKS"
  SOCKETS=()
}

teardown() {
  local socket
  for socket in "${SOCKETS[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
}

# start_shell SHELL [PRELUDE]: an interactive SHELL in a fresh tmux server,
# PRELUDE run in it, then kav sourced and its directory the test tree. The
# prompt of each shell is "$ ".
start_shell() {
  # A server of its own for each shell: one just killed may still hold its
  # socket for a moment.
  SOCKET="kav_test_$$_${BATS_TEST_NUMBER}_${#SOCKETS[@]}_$1"
  SOCKETS+=("$SOCKET")
  local command source_line
  case $1 in
    bash) command="bash --norc --noprofile -i"; source_line="source '$SHELL_DIR/kav.sh'" ;;
    zsh) command="zsh -f -i"; source_line="autoload -Uz compinit && compinit -u && source '$SHELL_DIR/kav.sh'" ;;
    fish) command="fish --no-config -i"; source_line="function fish_prompt; printf '\$ '; end; source '$SHELL_DIR/kav.fish'" ;;
  esac
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 160 -y 50 \
    "env -i HOME='$BATS_TEST_TMPDIR' PATH='$SHIMS:$PATH' TERM=screen TMPDIR='$KAV_TMP' KAV_PICKER='$KAV_PICKER' KAV_CHOOSE='$KAV_CHOOSE' PS1='$ ' $command"
  [ -z "${2-}" ] || type_line "$2"
  type_line "$source_line"
  back_to_tree
  # Ready when it answers.
  in_dir "$TREE" >/dev/null || { echo "$1 did not start"; tmux -L "$SOCKET" capture-pane -p; return 1; }
}

# back_to_tree: the shell goes to the test tree, whatever the user has made of cd.
back_to_tree() { if [[ $SOCKET == *_fish ]]; then type_line "builtin cd '$TREE'"; else type_line "\\builtin cd '$TREE'"; fi; }

# in_each_shell STEPS [PRELUDE]: for bash, zsh and fish in turn, STEPS (a
# function, given the shell's name) in a shell of start_shell's, which
# afterwards must have left no temporary directory of kav's; then the
# shell's server is gone.
in_each_shell() {
  local shell
  for shell in bash zsh fish; do
    start_shell "$shell" "${2-}" || return 1
    "$1" "$shell" || { echo "in $shell"; return 1; }
    no_kav_folder_left || { echo "in $shell"; return 1; }
    tmux -L "$SOCKET" kill-server
  done
}

type_line() { tmux -L "$SOCKET" send-keys -l "$1"; tmux -L "$SOCKET" send-keys Enter; }

# kav_asks WORD...: types "kav WORD..." and waits for the picker's prompt.
kav_asks() {
  type_line "kav $*"
  wait_for '*'
}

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

# in_dir DIR: the shell is in DIR, or a message says where it is.
in_dir() {
  local now
  now=$(where_now)
  [ "$now" = "$1" ] || { echo "in $now, not in $1"; return 1; }
}

# no_kav_folder_left: kav's temporary directories are all gone (fish keeps
# files of its own in TMPDIR too).
no_kav_folder_left() {
  local left
  left=$(find "$KAV_TMP" -mindepth 1 -maxdepth 1 -name '.kav.*')
  [ -z "$left" ] || { echo "left behind: $left"; return 1; }
}

picks_one() {
  kav_asks mixedcase
  wait_for '        1: deep/er/MIXEDcase'
  type_line 1
  in_dir "$TREE/deep/er/MIXEDcase"
}

@test "a digit typed at the picker's prompt takes the shell there" {
  in_each_shell picks_one
}

stays_at() {
  kav_asks mixedcase
  tmux -L "$SOCKET" send-keys "$KEY"
  sleep 0.2
  in_dir "$TREE"
}

@test "Ctrl-C and Ctrl-\\ at the picker's prompt stay here and remove the temporary directory" {
  for KEY in C-c 'C-\'; do
    in_each_shell stays_at || { echo "key $KEY"; return 1; }
  done
}

stops_nothing() {
  kav_asks mixedcase
  tmux -L "$SOCKET" send-keys C-z
  sleep 0.2
  type_line 1
  in_dir "$TREE/deep/er/MIXEDcase"
  # With standard error elsewhere, where fish's pages go then.
  back_to_tree
  local pages="$BATS_TEST_TMPDIR/pages.$1"
  type_line "kav mixedcase 2>'$pages'"
  if [ "$1" = fish ]; then
    local _
    for _ in $(seq 200); do [[ $(cat "$pages" 2>/dev/null) == *'*' ]] && break; sleep 0.05; done
  else
    wait_for '*'
  fi
  tmux -L "$SOCKET" send-keys C-z
  sleep 0.2
  type_line 1
  in_dir "$TREE/deep/er/MIXEDcase"
}

@test "Ctrl-Z at the picker's prompt stops nothing: the picker still takes a reply" {
  in_each_shell stops_nothing
}

goes_back() {
  # Somewhere else before, so that a cd - that missed kav's cd would go there.
  type_line "cd deep"
  type_line "cd .."
  kav_asks mixedcase
  type_line 0
  in_dir "$TREE/MixedCase"
  type_line "cd -"
  in_dir "$TREE" || { echo "cd - went elsewhere"; return 1; }
}

@test "after kav, cd - goes back to where kav started" {
  in_each_shell goes_back
}

# tab TEXT: types "kav TEXT" and Tab, and lets the shell complete.
tab() {
  tmux -L "$SOCKET" send-keys -l "kav $1"
  tmux -L "$SOCKET" send-keys Tab
  sleep 0.3
}

# line_now: the command line, as the screen shows it.
line_now() { tmux -L "$SOCKET" capture-pane -p | grep '^\$ ' | tail -n 1 | sed 's/[[:space:]]*$//'; }

# complete_and_enter TEXT DIR: types "kav TEXT", Tab, Enter, and expects
# the shell in DIR afterwards, back in the tree then.
complete_and_enter() {
  tab "$1"
  tmux -L "$SOCKET" send-keys Enter
  in_dir "$2" || { echo "kav $1<Tab>"; tmux -L "$SOCKET" capture-pane -p; return 1; }
  back_to_tree
}

# The names that completion puts on the line, each deeper than the
# directory it is typed in, and what is typed before the Tab. Each row:
# NAME, TEXT, the shells it is for.
COMPLETED=(
  'proj`kavprobe`' kavpro 'bash zsh fish'
  'cfg$HOME' cfg 'bash zsh fish'
  'cfg$HOME' '"cfg' 'bash zsh fish'
  'x $(touch P)' 'P\)' 'bash zsh fish'
  'year=2024' year=20 'bash zsh fish'
  'year=2024' year= 'bash zsh fish'
  'host:80' host:8 'bash zsh fish'
  'host:80' host: 'bash zsh fish'
  'a:b=c d' 'a:b=c\ ' 'bash zsh fish'
  'with blank' blank 'bash zsh fish'
  "don't \"say\"" say 'bash zsh fish'
  "don't \"say\"" "'don" 'bash zsh fish'
  "don't \"say\"" '"don' 'bash zsh fish'
  '*glob' glob 'bash zsh fish'
  '~tilde' tilde 'bash zsh fish'
  'two\\back\slashes' slashes 'bash zsh fish'
  'bang!x' bang 'bash zsh fish'
  ';semi|pipe&' semi 'bash zsh fish'
  'x$(touch pwned)od' 'pwned\)od' 'bash zsh fish'
  # fish puts a completion on the line as one word: no "--" before it.
  '-rf' -r 'bash zsh'
  '-rf' "'-r" 'bash zsh'
  '-rf' '"-rf' 'bash zsh'
  '-rf' '-- -r' 'bash zsh fish'
)

# The awkward names that the other suites use too, each with @N after it
# for a word that only it holds.
mapfile -t AWKWARD <"$BATS_TEST_DIRNAME/../fixtures/awkward-names"

completes_each_name() {
  local at name
  for ((at = 0; at < ${#COMPLETED[@]}; at += 3)); do
    name=${COMPLETED[at]}
    [[ " ${COMPLETED[at + 2]} " == *" $1 "* ]] || continue
    complete_and_enter "${COMPLETED[at + 1]}" "$TREE/far/be low/$name" || { echo "name: $name"; return 1; }
  done
  for at in "${!AWKWARD[@]}"; do
    complete_and_enter "-- @$at" "$TREE/far/be low/${AWKWARD[at]}@$at" || { echo "name: ${AWKWARD[at]}@$at"; return 1; }
  done
  # Earlier words narrow it down.
  complete_and_enter "deep mix" "$TREE/deep/er/MIXEDcase"
  # Options, where an option can stand, each a word of its own.
  tab "--v"
  tmux -L "$SOCKET" send-keys Enter
  wait_for "$("$KAV_CHOOSE" --version)" || return 1
  [ ! -e "$MARKS/ran" ] || { echo "ran: $(cat "$MARKS/ran")"; return 1; }
  [ -z "$(find "$BATS_TEST_TMPDIR" -name P -o -name pwned)" ] || { echo "ran a name"; return 1; }
}

make_completed() {
  local at
  for ((at = 0; at < ${#COMPLETED[@]}; at += 3)); do mkdir -p "$TREE/far/be low/${COMPLETED[at]}"; done
  for at in "${!AWKWARD[@]}"; do mkdir -p "$TREE/far/be low/${AWKWARD[at]}@$at"; done
  # Were a name ever run as a command, this would leave a mark.
  printf '#!/bin/sh\necho "kavprobe $*" >>"%s/ran"\n' "$MARKS" >"$SHIMS/kavprobe"
  chmod +x "$SHIMS/kavprobe"
}

@test "Tab puts each name on the line so that the shell reads it back exactly and runs nothing in it" {
  make_completed
  in_each_shell completes_each_name
}

# Options typed before the word narrow the names down as they narrow the
# search (without --skip there are two), and an option's name completes
# after other options.
completes_within_options() {
  tab "--skip deep mix"
  [ "$(line_now)" = '$ kav --skip deep MixedCase' ] || { echo "$1: $(line_now)"; return 1; }
  tmux -L "$SOCKET" send-keys C-c
  tab "-d 2 --no-s"
  [ "$(line_now)" = '$ kav -d 2 --no-skip' ] || { echo "$1: $(line_now)"; return 1; }
  tmux -L "$SOCKET" send-keys C-c
}

@test "Tab honours the options typed before the word" {
  in_each_shell completes_within_options
}

@test "completion holds under set -e, set -u, IFS=/, other word breaks and aliases made before kav.sh" {
  make_completed
  local aliases='for f in local command builtin [ return kav cd printf unset eval emulate mapfile compopt; do alias "$f=echo hijacked $f"; done'
  local shell
  for shell in bash zsh; do
    local prelude="set -eu; IFS=/; $aliases"
    [ "$shell" != bash ] || prelude="shopt -u complete_fullquote; COMP_WORDBREAKS=\$' \\t\\n'; $prelude"
    start_shell "$shell" "$prelude" || return 1
    completes_each_name "$shell" || { echo "in $shell"; return 1; }
    # kav -<Tab>: the options, each a word.
    tab "-"
    [ "$shell" != bash ] || { tmux -L "$SOCKET" send-keys Tab; sleep 0.3; }
    wait_for_text "--version" || { echo "$shell"; return 1; }
    [ -z "$(tmux -L "$SOCKET" capture-pane -p | grep -F -- '-h --help')" ] || { echo "$shell: options as one word"; return 1; }
    tmux -L "$SOCKET" send-keys C-c
    tmux -L "$SOCKET" kill-server
  done
}

lists_several() {
  # Several: listed, the word left as typed (bash lists at the second Tab).
  tab od
  [ "$1" != bash ] || { tmux -L "$SOCKET" send-keys Tab; sleep 0.3; }
  local name
  for name in node_modules code deep_od; do wait_for_text "$name" || return 1; done
  [ "$(line_now)" = '$ kav od' ] || { echo "the line became: $(line_now)"; return 1; }
  tmux -L "$SOCKET" send-keys C-c
  # Options, where an option can stand.
  tab -
  [ "$1" != bash ] || { tmux -L "$SOCKET" send-keys Tab; sleep 0.3; }
  wait_for_text "--version" || return 1
  tmux -L "$SOCKET" send-keys C-c
}

@test "Tab lists the names when several remain, the options after a dash" {
  mkdir -p "$TREE/node_modules/x" "$TREE/code" "$TREE/zz/deep_od"
  in_each_shell lists_several
}

keeps_the_word() {
  local word
  for word in pick g; do
    tab "$word"
    [ "$(line_now)" = "\$ kav $word" ] || { echo "kav $word<Tab> became: $(line_now)"; return 1; }
    tmux -L "$SOCKET" send-keys C-c
  done
  # Where all of them go on from the word, they go on together.
  tab kav_p
  [ "$(line_now)" = '$ kav kav_picker.' ] || { echo "kav kav_p<Tab> became: $(line_now)"; return 1; }
  tmux -L "$SOCKET" send-keys C-c
}

piped_replies() {
  # bash would run kav in a subshell at the end of a pipeline.
  [ "$1" != bash ] || return 0
  type_line "printf '1\\n' | kav mixedcase"
  in_dir "$TREE/deep/er/MIXEDcase"
}

@test "replies piped into kav at a terminal reach the picker" {
  in_each_shell piped_replies
}

@test "while several names hold the word in another case or further in, Tab keeps it as typed" {
  mkdir -p "$TREE/x/picker" "$TREE/Picker" "$TREE/y/kav_picker.dir" "$TREE/y/kav_picker.old" "$TREE/Gone" "$TREE/x/go"
  # fish takes the names that begin with the word as typed over the others.
  local shell
  for shell in bash zsh; do
    start_shell "$shell" || return 1
    keeps_the_word || { echo "in $shell"; return 1; }
    tmux -L "$SOCKET" kill-server
  done
}

# A picker that notes kav_choose's process id (its parent's) for the test,
# then runs as the real one.
recording_picker() {
  printf '#!/bin/sh\necho "$PPID" > "%s/chooser"\nexec "%s" "$@"\n' "$MARKS" "$KAV_PICKER" >"$SHIMS/recording_picker"
  chmod +x "$SHIMS/recording_picker"
}

# The line typed after kav_choose died reaches the shell: the picker died too.
typed_line_reaches_the_shell() {
  rm -f "$MARKS/chooser" "$MARKS/typed"
  kav_asks mixedcase
  local _
  for _ in $(seq 100); do [ -s "$MARKS/chooser" ] && break; sleep 0.05; done
  kill "-$SIGNAL" "$(cat "$MARKS/chooser")"
  sleep 0.3
  type_line "echo reached > '$MARKS/typed'"
  for _ in $(seq 100); do [ -s "$MARKS/typed" ] && break; sleep 0.05; done
  [ -s "$MARKS/typed" ] || { echo "the line went elsewhere"; tmux -L "$SOCKET" capture-pane -p; return 1; }
  in_dir "$TREE"
}

@test "after a SIGSEGV of kav_choose at the prompt, the next line typed reaches the shell" {
  recording_picker
  local KAV_PICKER="$SHIMS/recording_picker"
  SIGNAL=SEGV
  in_each_shell typed_line_reaches_the_shell
}

@test "after a kill -9 of kav_choose at the prompt, the next line typed reaches the shell" {
  recording_picker
  local KAV_PICKER="$SHIMS/recording_picker" shell
  SIGNAL=KILL
  for shell in bash zsh fish; do
    start_shell "$shell" || return 1
    typed_line_reaches_the_shell "$shell" || { echo "in $shell"; return 1; }
    tmux -L "$SOCKET" kill-server
    # Nothing was left alive to remove the private directory.
    rm -rf "$KAV_TMP"/.kav.*
  done
}
