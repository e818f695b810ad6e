#!/usr/bin/env bats
# The kav command in bash, zsh and fish, on a tree of awkward directory
# names, with replies for the picker on standard input. Every run also
# checks that nothing was executed and no temporary directory was left.
# bash and zsh run under set -e, set -u and IFS=/, with aliases of the
# builtins that kav.sh uses defined before it is sourced.
#
# Needs KAV_CHOOSE and KAV_PICKER (the built finder and picker); CTest sets
# them.

load shells_common

SHELLS=(bash zsh fish)
# The awkward names, one a line, that the finder's tests use too.
mapfile -t AWKWARD <"$BATS_TEST_DIRNAME/../fixtures/awkward-names"

setup() {
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  make_tree
  # Beside those of every suite: what is hidden, what cannot be shown, a
  # loop, a link and a file that would match.
  mkdir -p "$TREE/.git/objects" "$TREE/linefeed_ok" "$TREE/line"$'\n'"feed/nested" "$TREE/zz_"$'\r\t'"0: safe"
  ln -s . "$TREE/loop"
  ln -s MixedCase "$TREE/linked_mixedcase"
  touch_file "$TREE/mixedcase_file"
}

touch_file() { : >"$1"; }

# What a hostile start-up file may do before `source kav.sh`: set -e and
# set -u, an IFS of its own, aliases of the builtins and commands that
# kav.sh uses and of kav itself.
HOSTILE_ALIASES='for f in local command builtin [ return kav cd printf unset eval emulate; do alias "$f=echo hijacked $f"; done'
HOSTILE="set -eu; IFS=/; $HOSTILE_ALIASES"

# run_kav SHELL REPLIES [ARG...]: kav ARG... in SHELL, started in the tree
# with REPLIES on standard input, with hostile functions for cd, find, rm,
# sh and kav_choose (none for kav_choose when $NO_KAV_CHOOSE_FUNCTION is
# set) and, in bash and zsh, after $PRELUDE (by default all of $HOSTILE).
# $KAV_LINE, when set, is the command line run instead of kav ARG....
# Sets status, dir (the shell's directory afterwards), out and err.
run_kav() {
  local shell=$1 replies=$2
  shift 2
  printf '%s' "$replies" >"$BATS_TEST_TMPDIR/replies"
  local result="$BATS_TEST_TMPDIR/result"
  rm -f "$result"
  local script functions="cd find rm sh kav_choose"
  [ -z "${NO_KAV_CHOOSE_FUNCTION-}" ] || functions="cd find rm sh"
  # set -e ends the shell when kav fails: the trap reports its status then.
  case $shell in
    bash | zsh)
      script='[ -z "${BASH_VERSION-}" ] || shopt -s expand_aliases
      trap '\''\builtin printf "%s\n%s" "$?" "$PWD" >"$RESULT"'\'' EXIT
      for f in '"$functions"'; do eval "$f() { echo hijacked $f; }"; alias $f="echo hijacked $f"; done
      '"${PRELUDE-$HOSTILE}"'
      source "$KAV_SH"; \builtin cd -- "$TREE" || exit 99
      '"${KAV_LINE-kav \"\$@\"}" ;;
    fish) script='for f in '"$functions"'; function $f; echo hijacked; end; end
      source $KAV_FISH; builtin cd -- $TREE; or exit 99
      '"${KAV_LINE-kav \$argv}"'; set s $status; printf "%s\n%s" $s $PWD >$RESULT' ;;
  esac
  # bash and zsh take the first word after the script as $0; fish takes
  # options of its own until a "--".
  local arg0=(kav)
  [ "$shell" != fish ] || arg0=(--)
  env KAV_SH="$SHELL_DIR/kav.sh" KAV_FISH="$SHELL_DIR/kav.fish" TREE="$TREE" RESULT="$result" \
    TMPDIR="$KAV_TMP" PATH="$SHIMS:$PATH" \
    "$shell" -c "$script" "${arg0[@]}" "$@" <"$BATS_TEST_TMPDIR/replies" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || :
  status=$(head -n 1 "$result")
  dir=$(tail -n +2 "$result"; printf .)
  dir=${dir%.}
  out=$(cat "$BATS_TEST_TMPDIR/out")
  err=$(cat "$BATS_TEST_TMPDIR/err")
  [ -z "$(ls -A "$KAV_TMP")" ] || { echo "$shell left behind: $(ls -A "$KAV_TMP")"; return 1; }
  [ ! -e "$MARKS/ran" ] || { echo "$shell ran: $(cat "$MARKS/ran")"; return 1; }
  [ -z "$(find "$BATS_TEST_TMPDIR" -name pwned)" ] || { echo "$shell made pwned"; return 1; }
}

# The picker's dialogue: standard output in bash and zsh, standard error in fish.
dialogue() { if [ "$1" = fish ]; then printf '%s' "$err"; else printf '%s' "$out"; fi; }

@test "exactly one candidate is entered without asking" {
  for shell in "${SHELLS[@]}"; do
    run_kav "$shell" "" er
    [ "$status" = 0 ] || { echo "$shell: status $status, $err"; return 1; }
    [ "$dir" = "$TREE/deep/er" ] || { echo "$shell: in $dir"; return 1; }
    [ -z "$out$err" ] || { echo "$shell said: $out$err"; return 1; }
  done
}

@test "several candidates: the picked one is entered, each awkward name exactly" {
  for shell in "${SHELLS[@]}"; do
    for name in "${AWKWARD[@]}"; do
      local args=("$name")
      [ "$name" != -x ] || args=(-- -x)
      run_kav "$shell" $'1\n' "${args[@]}"
      [ "$status" = 0 ] || { echo "$shell $name: status $status, $err"; return 1; }
      [ "$dir" = "$TREE/$name/$name" ] || { echo "$shell $name: in $dir"; return 1; }
      run_kav "$shell" $'0\n' "${args[@]}"
      [ "$dir" = "$TREE/$name" ] || { echo "$shell $name: in $dir"; return 1; }
      expected=$'\n\t0: '"$name"$'\n\t1: '"$name/$name"$'\n*'
      [ "$(dialogue "$shell")" = "$expected" ] || { echo "$shell $name: dialogue $(dialogue "$shell" | od -c)"; return 1; }
    done
  done
}

@test "candidates are every directory below, shallowest first, then in byte order" {
  local expected=(' lead and trail ' '$(touch pwned)' '*' '-x' ';ls' MixedCase 'a b' 'a"b' 'back\slash'
    $'caf\xe9' deep "it's" linefeed_ok
    ' lead and trail / lead and trail ' '$(touch pwned)/$(touch pwned)' '*/*' '-x/-x' ';ls/;ls'
    'a b/a b' 'a"b/a"b' 'back\slash/back\slash' $'caf\xe9/caf\xe9' deep/er "it's/it's"
    deep/er/MIXEDcase)
  local shown=$'\n' slot=0 entry
  for entry in "${expected[@]}"; do
    shown+=$'\t'"$slot: $entry"$'\n'
    slot=$(((slot + 1) % 10))
    [ "$slot" != 0 ] || shown+=$'*\n'
  done
  shown+='*'
  for shell in "${SHELLS[@]}"; do
    run_kav "$shell" ""
    [ "$status" = 1 ] || { echo "$shell: status $status"; return 1; }
    [ "$dir" = "$TREE" ] || { echo "$shell: in $dir"; return 1; }
    local left_out='kav: left out 3 directories with a control character in their paths'
    if [ "$shell" = fish ]; then
      [ "$err" = "$shown$left_out" ] || { echo "$shell said:"; echo "$err"; return 1; }
    else
      [ "$out" = "$shown" ] || { echo "$shell showed:"; echo "$out"; return 1; }
      [ "$err" = "$left_out" ] || { echo "$shell said: $err"; return 1; }
    fi
  done
}

@test "names are compared in any case, as plain text" {
  for shell in "${SHELLS[@]}"; do
    run_kav "$shell" $'1\n' mIxEdCaSe
    [ "$dir" = "$TREE/deep/er/MIXEDcase" ] || { echo "$shell: in $dir"; return 1; }
    [ "$(dialogue "$shell")" = $'\n\t0: MixedCase\n\t1: deep/er/MIXEDcase\n*' ] || { echo "$shell: $out$err"; return 1; }
    # A star is a star: only the names that hold one.
    run_kav "$shell" $'1\n' '*'
    [ "$dir" = "$TREE/*/*" ] || { echo "$shell: in $dir"; return 1; }
    run_kav "$shell" "" 'a*'
    [ "$status" = 1 ] && [ "$dir" = "$TREE" ] || { echo "$shell: a* went to $dir"; return 1; }
  done
}

@test "no candidate: a message naming NAME, status 1, directory unchanged" {
  for shell in "${SHELLS[@]}"; do
    for name in nothing_here target_h .git loop mixedcase_file; do
      run_kav "$shell" "" "$name"
      [ "$status" = 1 ] || { echo "$shell $name: status $status"; return 1; }
      [ "$dir" = "$TREE" ] || { echo "$shell $name: in $dir"; return 1; }
      local said="kav: no directory below here has '$name' in its name"
      # A hidden directory that would match is said so, with what finds it.
      case $name in target_h | .git) said+=$'\n'"kav: 1 hidden directory matches: kav -H $name" ;; esac
      [ "$err" = "$said" ] || { echo "$shell $name: $err"; return 1; }
      [ -z "$out" ] || { echo "$shell $name: $out"; return 1; }
    done
  done
}

@test "a path with a control character is left out and counted, so none can fake an entry" {
  for shell in "${SHELLS[@]}"; do
    run_kav "$shell" "" line
    [ "$status" = 0 ] || { echo "$shell: status $status"; return 1; }
    [ "$dir" = "$TREE/linefeed_ok" ] || { echo "$shell: in $dir"; return 1; }
    [ "$err" = "kav: left out 1 directory with a control character in its path" ] || { echo "$shell: $err"; return 1; }
    # The only match is the name made to look like a second "0: safe".
    run_kav "$shell" "" safe
    [ "$status" = 1 ] && [ "$dir" = "$TREE" ] || { echo "$shell: $status in $dir"; return 1; }
    [ "$err" = "kav: left out 1 directory with a control character in its path"$'\n'"kav: no directory below here has 'safe' in its name" ] ||
      { echo "$shell: $err"; return 1; }
    [ -z "$out" ] || { echo "$shell showed: $out"; return 1; }
  done
}

@test "several words: the last in the directory's name, the earlier ones above it in order" {
  mkdir -p "$TREE/vendor/@babel/parser/src" "$TREE/vendor/@babel/parser/lib" "$TREE/src/parser"
  for shell in "${SHELLS[@]}"; do
    run_kav "$shell" "" parser src
    [ "$status" = 0 ] || { echo "$shell: status $status, $err"; return 1; }
    [ "$dir" = "$TREE/vendor/@babel/parser/src" ] || { echo "$shell: in $dir"; return 1; }
    run_kav "$shell" "" src parser
    [ "$dir" = "$TREE/src/parser" ] || { echo "$shell: in $dir"; return 1; }
    run_kav "$shell" "" lib parser
    [ "$status" = 1 ] && [ "$err" = "kav: no directory below here has 'parser' in its name below 'lib'" ] ||
      { echo "$shell: $status $err"; return 1; }
  done
}

@test "q and a list that runs out leave the directory unchanged with status 1" {
  for shell in "${SHELLS[@]}"; do
    for replies in $'q\n' $'\n' ''; do
      run_kav "$shell" "$replies" mixedcase
      [ "$status" = 1 ] && [ "$dir" = "$TREE" ] || { echo "$shell $replies: $status in $dir"; return 1; }
    done
  done
}

@test "replies from a pipe or a file reach the picker, and kav's redirections apply to it" {
  printf '1\n' >"$BATS_TEST_TMPDIR/picks"
  printf 'q\n' >"$BATS_TEST_TMPDIR/quits"
  local shown=$'\n\t0: MixedCase\n\t1: deep/er/MIXEDcase\n*'
  local rows=(
    # the line; the directory after it; its status; the dialogue shown
    "cat '$BATS_TEST_TMPDIR/picks' | kav mixedcase" "$TREE/deep/er/MIXEDcase" 0 "$shown"
    "kav mixedcase <'$BATS_TEST_TMPDIR/picks'" "$TREE/deep/er/MIXEDcase" 0 "$shown"
    "cat '$BATS_TEST_TMPDIR/quits' | kav mixedcase" "$TREE" 1 "$shown"
    "kav nothing_here 2>/dev/null" "$TREE" 1 ''
    "kav nothing_here 2>'$BATS_TEST_TMPDIR/said'" "$TREE" 1 ''
  )
  local at
  for shell in "${SHELLS[@]}"; do
    for ((at = 0; at < ${#rows[@]}; at += 4)); do
      # bash runs the end of a pipeline in a subshell, whose cd is lost.
      [[ $shell != bash || ${rows[at]} != *'| kav'* ]] || continue
      # Nothing on the shell's own standard input to answer with.
      KAV_LINE=${rows[at]} run_kav "$shell" ''
      [ "$status" = "${rows[at + 2]}" ] && [ "$dir" = "${rows[at + 1]}" ] || { echo "$shell, ${rows[at]}: $status in $dir: $err"; return 1; }
      # Nothing but the dialogue, on standard output (standard error in fish).
      [ "$(dialogue "$shell")" = "${rows[at + 3]}" ] && [ -z "$([ "$shell" = fish ] && printf '%s' "$out" || printf '%s' "$err")" ] ||
        { echo "$shell, ${rows[at]}: showed $out, said $err"; return 1; }
    done
    [ "$(cat "$BATS_TEST_TMPDIR/said")" = "kav: no directory below here has 'nothing_here' in its name" ] || { echo "$shell: said $(cat "$BATS_TEST_TMPDIR/said")"; return 1; }
  done
}

@test "options before the words reach kav_choose, after those of KAV_OPTIONS" {
  for shell in "${SHELLS[@]}"; do
    # MixedCase and deep/er/MIXEDcase; one level down, only the first.
    run_kav "$shell" "" -d 1 mixedcase
    [ "$status" = 0 ] && [ "$dir" = "$TREE/MixedCase" ] || { echo "$shell -d 1: $status in $dir, $err"; return 1; }
    export KAV_OPTIONS='--skip DEEP'
    run_kav "$shell" "" mixedcase
    [ "$status" = 0 ] && [ "$dir" = "$TREE/MixedCase" ] || { echo "$shell KAV_OPTIONS: $status in $dir, $err"; return 1; }
    run_kav "$shell" $'1\n' --no-skip mixedcase
    unset KAV_OPTIONS
    [ "$status" = 0 ] && [ "$dir" = "$TREE/deep/er/MIXEDcase" ] || { echo "$shell --no-skip: $status in $dir, $err"; return 1; }
  done
}

@test "help, version and usage errors" {
  for shell in "${SHELLS[@]}"; do
    for flag in -h --help; do
      run_kav "$shell" "" "$flag"
      [ "$status" = 0 ] && [ "$dir" = "$TREE" ] || { echo "$shell $flag: $status"; return 1; }
      [[ "$out" == 'usage: kav [OPTION...] [--] [WORD...]'* ]] || { echo "$shell $flag: $out"; return 1; }
    done
    run_kav "$shell" "" --version
    [ "$status" = 0 ] && [[ "$out" =~ ^kav\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$shell: $status $out"; return 1; }
    run_kav "$shell" "" -z
    [ "$status" = 2 ] && [ "$err" = 'kav: unknown option: -z; to look for a name with it, type: kav -- -z' ] || { echo "$shell -z: $status $err"; return 1; }
    [ -z "$out" ] || { echo "$shell -z: $out"; return 1; }
  done
}

@test "kav_choose beside the shell file is taken before one on PATH" {
  local repo="$BATS_TEST_TMPDIR/repo"
  mkdir -p "$repo/shell" "$repo/build"
  cp "$SHELL_DIR/kav.sh" "$SHELL_DIR/kav.fish" "$repo/shell/"
  cp "$KAV_CHOOSE" "$KAV_PICKER" "$repo/build/"
  # One on PATH that would leave a mark, were it run.
  printf '#!/bin/sh\necho "kav_choose on PATH $*" >>"%s/ran"\n' "$MARKS" >"$SHIMS/kav_choose"
  chmod +x "$SHIMS/kav_choose"
  SHELL_DIR="$repo/shell"
  for shell in "${SHELLS[@]}"; do
    NO_KAV_CHOOSE_FUNCTION=1 KAV_CHOOSE= KAV_PICKER= run_kav "$shell" $'1\n' mixedcase
    [ "$status" = 0 ] && [ "$dir" = "$TREE/deep/er/MIXEDcase" ] || { echo "$shell: $status in $dir: $err"; return 1; }
  done
}

@test "sourced through a symbolic link, kav finds kav_choose beside the real file" {
  local links="$BATS_TEST_TMPDIR/links" repo="$BATS_TEST_TMPDIR/repo"
  mkdir -p "$links" "$repo/shell" "$repo/build"
  cp "$SHELL_DIR/kav.sh" "$SHELL_DIR/kav.fish" "$repo/shell/"
  cp "$KAV_CHOOSE" "$KAV_PICKER" "$repo/build/"
  ln -s "$repo/shell/kav.sh" "$links/kav.sh"
  ln -s ../repo/shell/kav.fish "$links/kav.fish"
  SHELL_DIR=$links
  for shell in "${SHELLS[@]}"; do
    KAV_CHOOSE= KAV_PICKER= run_kav "$shell" $'1\n' mixedcase
    [ "$status" = 0 ] && [ "$dir" = "$TREE/deep/er/MIXEDcase" ] || { echo "$shell: $status in $dir: $err"; return 1; }
  done
}

@test "kav.sh holds under set -e, set -u, any IFS and aliases made before it" {
  # kav_choose neither set nor on PATH, nor a function: found beside kav.sh.
  local repo="$BATS_TEST_TMPDIR/repo"
  mkdir -p "$repo/shell" "$repo/build"
  cp "$SHELL_DIR/kav.sh" "$repo/shell/"
  cp "$KAV_CHOOSE" "$KAV_PICKER" "$repo/build/"
  SHELL_DIR="$repo/shell"
  local preludes=('set -e' 'set -u' 'IFS=/' "IFS=''" "IFS=' /x'" "$HOSTILE_ALIASES" "$HOSTILE")
  for shell in bash zsh; do
    for prelude in "${preludes[@]}"; do
      PRELUDE=$prelude NO_KAV_CHOOSE_FUNCTION=1 KAV_CHOOSE='' KAV_PICKER='' run_kav "$shell" $'1\n' mixedcase
      [ "$status" = 0 ] && [ "$dir" = "$TREE/deep/er/MIXEDcase" ] || { echo "$shell, $prelude: $status in $dir: $err"; return 1; }
      [ "$out" = $'\n\t0: MixedCase\n\t1: deep/er/MIXEDcase\n*' ] && [ -z "$err" ] || { echo "$shell, $prelude: $out$err"; return 1; }
      # A failing kav ends a shell under set -e, as any command would, with its status.
      PRELUDE=$prelude NO_KAV_CHOOSE_FUNCTION=1 KAV_CHOOSE='' KAV_PICKER='' run_kav "$shell" '' nothing_here
      [ "$status" = 1 ] && [ "$err" = "kav: no directory below here has 'nothing_here' in its name" ] || { echo "$shell, $prelude: $status $err"; return 1; }
    done
  done
}

@test "a picker or a finder that cannot be found is named, with status 127" {
  local lonely="$BATS_TEST_TMPDIR/lonely"
  mkdir -p "$lonely"
  cp "$SHELL_DIR"/kav.sh "$SHELL_DIR"/kav.fish "$KAV_CHOOSE" "$lonely/"
  SHELL_DIR=$lonely
  for shell in "${SHELLS[@]}"; do
    KAV_CHOOSE="$lonely/kav_choose" KAV_PICKER= run_kav "$shell" $'0\n' mixedcase
    [ "$status" = 127 ] && [ "$dir" = "$TREE" ] || { echo "$shell: $status in $dir"; return 1; }
    [[ "$err" == *KAV_PICKER* ]] || { echo "$shell: $err"; return 1; }
    # One candidate needs no picker.
    KAV_CHOOSE="$lonely/kav_choose" KAV_PICKER= run_kav "$shell" "" er
    [ "$status" = 0 ] && [ "$dir" = "$TREE/deep/er" ] || { echo "$shell: $status in $dir"; return 1; }
    KAV_CHOOSE= run_kav "$shell" $'0\n' mixedcase
    [ "$status" = 127 ] && [ "$dir" = "$TREE" ] || { echo "$shell: $status in $dir"; return 1; }
    [ "$err" = 'kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path' ] || { echo "$shell: $err"; return 1; }
  done
}
