#!/usr/bin/env bats
# kav never leaves the shell in another directory than the one listed: a
# link swapped in, or the current directory renamed and replaced, between
# the listing and the cd. Needs KAV_CHOOSE and KAV_PICKER (CTest sets them).

load shells_common

setup() {
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  TREE="$BATS_TEST_TMPDIR/tree"
  OUTSIDE="$BATS_TEST_TMPDIR/outside"
  export TMPDIR="$BATS_TEST_TMPDIR/tmp"
  mkdir -p "$TREE" "$OUTSIDE" "$TMPDIR"
}

# kav_in SHELL WORD REPLIES: `kav WORD` in SHELL with kav sourced, from
# START (the tree unless set), REPLIES as its standard input; prints the
# status on a line of its own, then the physical directory it ended in (as
# the kernel has it: the shells' own pwd -P resolves $PWD again, links and
# all).
kav_in() {
  local start=${START:-$TREE}
  printf '%s' "$3" >"$BATS_TEST_TMPDIR/replies"
  case $1 in
    bash | zsh)
      "$1" $([ "$1" = bash ] && echo --norc --noprofile || echo -f) -c \
        "source '$SHELL_DIR/kav.sh'; cd '$start'; kav '$2' 3>/dev/null; echo \"status \$?\"; env pwd -P" \
        <"$BATS_TEST_TMPDIR/replies"
      ;;
    fish)
      fish --no-config -c \
        "source '$SHELL_DIR/kav.fish'; cd '$start'; kav '$2' 2>&1; echo \"status \$status\"; env pwd -P" \
        <"$BATS_TEST_TMPDIR/replies"
      ;;
  esac
}

@test "a link swapped in while the page is shown: kav says so, stays and returns 1" {
  local shell
  for shell in bash zsh fish; do
    rm -rf "$TREE" "$OUTSIDE" && mkdir -p "$TREE/d/target" "$TREE/e_target" "$OUTSIDE/target"
    picker_that_first "mv '$TREE/d' '$TREE/d_away' && ln -s '$OUTSIDE' '$TREE/d'"
    output=$(KAV_PICKER="$BATS_TEST_TMPDIR/picker" kav_in "$shell" target $'1\n' 2>&1)
    [[ $output == *"is not the directory that was listed any more"* ]] || { echo "$shell: $output"; return 1; }
    [[ $output == *$'status 1\n'"$TREE" ]] || { echo "$shell: $output"; return 1; }
  done
}

@test "the current directory renamed and replaced while the page is shown: kav enters the one listed" {
  local shell
  for shell in bash zsh fish; do
    rm -rf "$TREE" && mkdir -p "$TREE/here/src/x" "$TREE/here/y/src"
    picker_that_first "mv '$TREE/here' '$TREE/here_moved' && mkdir -p '$TREE/here/src'"
    output=$(START="$TREE/here" KAV_PICKER="$BATS_TEST_TMPDIR/picker" kav_in "$shell" src $'0\n' 2>&1)
    [[ $output == *$'status 0\n'"$TREE/here_moved/src" ]] || { echo "$shell: $output"; return 1; }
  done
}

# While a loop swaps d for a link to a directory outside and back, no run
# of kav ends outside the tree: each enters d/target or says why not.
@test "under a churn of a directory and a link, no run ends outside the tree" {
  mkdir -p "$TREE/d/target" "$OUTSIDE/target"
  touch "$BATS_TEST_TMPDIR/churning"
  (
    while [ -e "$BATS_TEST_TMPDIR/churning" ]; do
      mv -T "$TREE/d" "$TREE/d_dir_parked" 2>/dev/null && ln -sfn "$OUTSIDE" "$TREE/d"
      rm -f "$TREE/d" && mv -T "$TREE/d_dir_parked" "$TREE/d" 2>/dev/null
    done
  ) &
  local churn=$! shell run ended
  local outside=0 inside=0
  for shell in bash zsh fish; do
    for run in $(seq 60); do
      ended=$(kav_in "$shell" target '' 2>/dev/null | tail -n 1)
      case $ended in
        "$OUTSIDE"*) outside=$((outside + 1)) ;;
        "$TREE"/d/target) inside=$((inside + 1)) ;;
      esac
    done
  done
  rm -f "$BATS_TEST_TMPDIR/churning"
  wait "$churn"
  echo "ended inside: $inside, outside: $outside"
  [ "$outside" -eq 0 ] && [ "$inside" -gt 0 ]
}
