#!/usr/bin/env bats
# kav in a real terminal: tmux, on a private socket, runs an interactive
# shell with kav sourced; the test types as a person would and reads the
# screen, and waits for what it reads, never a fixed time. Needs tmux,
# KAV_CHOOSE and KAV_PICKER (the built finder and picker); CTest sets them.

load shells_common

setup() {
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  TREE="$BATS_TEST_TMPDIR/tree"
  KAV_TMP="$BATS_TEST_TMPDIR/tmp"
  SHIMS="$BATS_TEST_TMPDIR/shims"
  MARKS="$BATS_TEST_TMPDIR/marks"
  mkdir -p "$TREE/MixedCase" "$TREE/deep/er/MIXEDcase" "$TREE/a b" "$KAV_TMP" "$SHIMS" "$MARKS"
  PROMPT='$'
  SOCKETS=()
}

teardown() { stop_tmux; }

# start_shell SHELL [PRELUDE]: an interactive SHELL in a fresh tmux server,
# PRELUDE run in it, then kav sourced (in zsh after compinit, unless
# NO_COMPINIT is set) and its directory the test tree. The prompt of each
# shell is "$ ".
start_shell() {
  local command source_line
  case $1 in
    bash) command=(bash --norc --noprofile -i); source_line="source '$SHELL_DIR/kav.sh'" ;;
    zsh)
      command=(zsh -f -i)
      source_line="autoload -Uz compinit && compinit -u && source '$SHELL_DIR/kav.sh'"
      [ -z "${NO_COMPINIT-}" ] || source_line="source '$SHELL_DIR/kav.sh'"
      ;;
    fish) command=(fish --no-config -i); source_line="function fish_prompt; printf '\$ '; end; source '$SHELL_DIR/kav.fish'" ;;
  esac
  SHELL_NAME=$1
  start_tmux env PS1='$ ' "${command[@]}"
  [ -z "${2-}" ] || type_line "$2"
  type_line "$source_line"
  back_to_tree
  # Ready when it answers.
  in_dir "$TREE" >/dev/null || { echo "$1 did not start"; screen; return 1; }
}

# back_to_tree: the shell goes to the test tree, whatever the user has made of cd.
back_to_tree() { if [ "$SHELL_NAME" = fish ]; then type_line "builtin cd '$TREE'"; else type_line "\\builtin cd '$TREE'"; fi; }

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
    stop_tmux
  done
}

# kav_asks WORD...: types "kav WORD..." and waits for the picker's prompt.
kav_asks() {
  type_line "kav $*"
  wait_for '*'
}

# wait_for LINE: waits until LINE stands on the screen as a whole line (a
# tab shows as blanks there), at most twenty seconds.
wait_for() {
  local _
  for _ in $(seq 400); do
    screen | sed 's/[[:space:]]*$//' | grep -qxF -- "$1" && return 0
    sleep 0.05
  done
  echo "never on the screen: $1"
  screen
  return 1
}

# prompt_drawn: waits until the shell has drawn its prompt at the cursor,
# perhaps after what the picker had shown on that line, at most twenty
# seconds.
prompt_drawn() {
  local _ line
  for _ in $(seq 400); do
    line=$(tmux -L "$SOCKET" capture-pane -p | sed -n "$(($(tmux -L "$SOCKET" display -p "#{cursor_y}") + 1))p")
    [[ "${line%"${line##*[! ]}"}" == *"$PROMPT" ]] && return 0
    sleep 0.05
  done
  echo "the prompt never came back"
  screen
  return 1
}

# where_now: the shell's directory, as it writes it into a file once its
# prompt is back.
where_now() {
  prompt_drawn >/dev/null || return 1
  local result="$BATS_TEST_TMPDIR/where.$RANDOM"
  type_line "pwd > '$result'"
  wait_for_file "$result"
}

# status_now: the status of the command before, as the shell writes it
# into a file once its prompt is back.
status_now() {
  prompt_drawn >/dev/null || return 1
  local result="$BATS_TEST_TMPDIR/status.$RANDOM"
  if [ "$SHELL_NAME" = fish ]; then type_line "echo \$status > '$result'"; else type_line "echo \$? > '$result'"; fi
  wait_for_file "$result"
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

# signalled KEY: the status after KEY, Ctrl-C (SIGINT) or Ctrl-\
# (SIGQUIT), as a program ended by the signal has it.
signalled() { if [ "$1" = C-c ]; then echo 130; else echo 131; fi; }

stays_at() {
  kav_asks mixedcase
  tmux -L "$SOCKET" send-keys "$KEY"
  local status
  status=$(status_now)
  [ "$status" = "$(signalled "$KEY")" ] || { echo "status $status after $KEY"; return 1; }
  in_dir "$TREE"
}

@test "Ctrl-C and Ctrl-\\ at the picker's prompt stay here with 130 and 131, and remove the temporary directory" {
  for KEY in C-c 'C-\'; do
    in_each_shell stays_at || { echo "key $KEY"; return 1; }
  done
}

stops_nothing() {
  kav_asks mixedcase
  # Were the job stopped, the reply would go to the shell.
  tmux -L "$SOCKET" send-keys C-z
  type_line 1
  in_dir "$TREE/deep/er/MIXEDcase"
  # With standard error elsewhere, where fish's pages go then.
  back_to_tree
  local pages="$BATS_TEST_TMPDIR/pages.$1"
  type_line "kav mixedcase 2>'$pages'"
  if [ "$1" = fish ]; then
    local _
    for _ in $(seq 400); do [[ $(cat "$pages" 2>/dev/null) == *'*' ]] && break; sleep 0.05; done
  else
    wait_for '*'
  fi
  tmux -L "$SOCKET" send-keys C-z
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

# tab TEXT: types "kav TEXT" and Tab: the shell takes keys in the order
# typed, so what comes next waits for the completion.
tab() {
  tmux -L "$SOCKET" send-keys -l "kav $1"
  tmux -L "$SOCKET" send-keys Tab
}

# line_now: the command line, as the screen shows it.
line_now() { screen | grep '^\$ ' | tail -n 1 | sed 's/[[:space:]]*$//'; }

# line_becomes LINE: waits until the command line is LINE, at most twenty
# seconds; then says what it is.
line_becomes() {
  local _
  for _ in $(seq 400); do
    [ "$(line_now)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "the line is: $(line_now)"
  echo "not: $1"
  return 1
}

# completed_in_place TEXT: types "kav TEXT", Tab, and a Q, which shows on
# the line once the completion is over: the line then.
completed_in_place() {
  tab "$1"
  tmux -L "$SOCKET" send-keys -l Q
}

# complete_and_enter TEXT DIR: types "kav TEXT", Tab, Enter, and expects
# the shell in DIR afterwards, back in the tree then.
complete_and_enter() {
  tab "$1"
  tmux -L "$SOCKET" send-keys Enter
  in_dir "$2" || { echo "kav $1<Tab>"; screen; return 1; }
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
  line_becomes '$ kav --skip deep MixedCase' || { echo "in $1"; return 1; }
  tmux -L "$SOCKET" send-keys C-c
  tab "-d 2 --no-s"
  line_becomes '$ kav -d 2 --no-skip' || { echo "in $1"; return 1; }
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
    [ "$shell" != bash ] || tmux -L "$SOCKET" send-keys Tab
    wait_for_text "--version" || { echo "$shell"; return 1; }
    [ -z "$(screen | grep -F -- '-h --help')" ] || { echo "$shell: options as one word"; return 1; }
    tmux -L "$SOCKET" send-keys C-c
    stop_tmux
  done
}

lists_several() {
  # Several: listed, the word left as typed (bash lists at the second Tab).
  tab od
  [ "$1" != bash ] || tmux -L "$SOCKET" send-keys Tab
  local name
  for name in node_modules code deep_od; do wait_for_text "$name" || return 1; done
  line_becomes '$ kav od' || return 1
  tmux -L "$SOCKET" send-keys C-c
  # Options, where an option can stand.
  tab -
  [ "$1" != bash ] || tmux -L "$SOCKET" send-keys Tab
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
    completed_in_place "$word"
    line_becomes "\$ kav ${word}Q" || return 1
    tmux -L "$SOCKET" send-keys C-c
  done
  # Where all of them go on from the word, they go on together.
  tab kav_p
  line_becomes '$ kav kav_picker.' || return 1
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
    stop_tmux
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
  wait_for_file "$MARKS/chooser" || return 1
  kill "-$SIGNAL" "$(cat "$MARKS/chooser")"
  prompt_drawn || return 1
  type_line "echo reached > '$MARKS/typed'"
  wait_for_file "$MARKS/typed" >/dev/null || { echo "the line went elsewhere"; return 1; }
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
    stop_tmux
    # Nothing was left alive to remove the private directory.
    rm -rf "$KAV_TMP"/.kav.*
  done
}

offers_no_file_and_takes_kav_for_a_word() {
  # Nothing to offer, and no file name in its place.
  completed_in_place zzz
  line_becomes '$ kav zzzQ' || return 1
  tmux -L "$SOCKET" send-keys C-c
  # A word spelled kav is a word.
  tab 'kav ins'
  line_becomes '$ kav kav inside' || return 1
  tmux -L "$SOCKET" send-keys C-c
}

@test "Tab with nothing to offer puts no file name on the line, and takes a word kav for a word" {
  : >"$TREE/zzz.txt"
  mkdir -p "$TREE/kav/inside"
  in_each_shell offers_no_file_and_takes_kav_for_a_word
}

@test "zsh completes kav without compinit" {
  mkdir -p "$TREE/far/uniq_zz"
  NO_COMPINIT=1 start_shell zsh || return 1
  complete_and_enter uniq "$TREE/far/uniq_zz"
  completed_in_place zzz
  line_becomes '$ kav zzzQ'
}
