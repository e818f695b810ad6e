# shellcheck shell=bash
# What kav promises in every shell, as one table of rows and what each row
# must leave: loaded by tests/shell/contract.bats, which runs it in bash,
# zsh, fish, PowerShell and nushell, and by
# tests/windows/kav_cmd_contract.bats, which runs it in Wine's cmd.
#
# Each of those files brings the shell's side:
#   row NAME START SETUP STATUS DIR -- WORD...   the lines that run a row
#   check NAME STATUS START DIR OUT ERR          that the row held
#   word TEXT                TEXT as a word typed in the shell
#   shown PATH               a path below here as kav writes it there
#   cannot_run_choose PATH REASON   what kav says of a KAV_CHOOSE that it
#                            cannot run
#   said_by_kav_choose WORD...   what kav_choose itself says for WORD...,
#                            in $TREE, with KAV_PICKER (a Unix path) as set
#   written_by_kav_choose WORD...   what kav_choose itself writes for it
#   CANNOT_RUN               the status of a command the shell cannot run

# contract_tree: the directories the rows go to, under $TREE.
contract_tree() {
  mkdir -p "$TREE"/{deep/er,two/target,three/target,dashes/one/-,dashes/two/--x,"sp/-a b",hooked/in} \
    "$BATS_TEST_TMPDIR/decoy/deep/er" "$BATS_TEST_TMPDIR/not_a_program"
  : >"$BATS_TEST_TMPDIR/not_executable"
}

# swapped [another]: $TREE/sw/a/spot, with e_target and d/target the two
# candidates of `kav target` there, and a command that puts a link to
# $OUTSIDE (which has target too) in the place of spot/d; with `another`,
# one that puts another plain directory in the place of spot/d/target.
# $BATS_TEST_TMPDIR/unswap puts spot back as it was, for the next row.
swapped() {
  local outside="$BATS_TEST_TMPDIR/outside" spot="$TREE/sw/a/spot"
  printf 'rm -rf "%s" && mkdir -p "%s/d/target" "%s/e_target" "%s/target"\n' "$spot" "$spot" "$spot" "$outside" \
    >"$BATS_TEST_TMPDIR/unswap"
  sh "$BATS_TEST_TMPDIR/unswap"
  if [ "${1-}" = another ]; then
    printf '%s' "mv '$spot/d/target' '$spot/d/target_away' && mkdir '$spot/d/target'"
  else
    printf '%s' "mv '$spot/d' '$spot/d_away' && ln -s '$outside' '$spot/d'"
  fi
}

# The table. Each row: a name; the directory it starts in, below $TREE;
# what is set for it (space-separated: pick=N, choose=..., picker=...,
# options=..., cdpath, swap_during, replace_during, swap_after, hooks); the
# status; the directory afterwards; then, after a "--", the words given to
# kav. What it writes is checked by check_rows below.
rows() {
  row one_candidate . '' 0 deep/er -- er
  row several_picked . pick=2 0 two/target -- target
  row given_up . pick=q 1 . -- target
  row no_candidate . '' 1 . -- zz
  row unknown_option . '' 2 . -- -z
  row dash_hint sp '' 2 sp -- '-a b'
  row dash_hint_followed sp '' 0 'sp/-a b' -- -- '-a b'
  row lone_dash_is_a_word dashes/one '' 0 dashes/one/- -- -
  row dash_dash_name dashes/two '' 0 dashes/two/--x -- -- --x
  row double_dash_twice deep '' 1 deep -- -- --
  row cdpath_set . cdpath 0 deep/er -- er
  row help . '' 0 . -- -h
  row version . '' 0 . -- --version
  row options_before_the_words . '' 1 . -- -d 1 er
  row options_of_the_variable . options=-d_1 1 . -- er
  row choose_missing . choose=missing "$CANNOT_RUN" . -- er
  row choose_a_directory . choose=directory "$CANNOT_RUN" . -- er
  row choose_not_executable . choose=not_executable "$CANNOT_RUN" . -- er
  row picker_missing . 'pick=1 picker=missing' 127 . -- target
  row picker_a_directory . 'pick=1 picker=directory' 127 . -- target
  row refused_after sw/a/spot 'pick=2 swap_after' 1 sw/a/spot -- target
  row refused_during sw/a/spot 'pick=2 swap_during' 1 sw/a/spot -- target
  row replaced_during sw/a/spot 'pick=2 replace_during' 1 sw/a/spot -- target
  row hooks_see_what_was_confirmed . hooks 0 hooked/in -- in
  row hooks_never_see_a_refusal sw/a/spot 'pick=2 swap_after hooks' 1 sw/a/spot -- target
}

# check_rows: each row, with what it must have written on the shell's
# output and error stream.
check_rows() {
  local picker_missing picker_directory
  picker_missing=$(KAV_PICKER="$BATS_TEST_TMPDIR/no_such_picker" said_by_kav_choose target)
  picker_directory=$(KAV_PICKER="$BATS_TEST_TMPDIR/not_a_program" said_by_kav_choose target)
  [ -n "$picker_missing" ] && [ -n "$picker_directory" ]
  local changed="kav: the directory entered is not the one that was listed: it, or one on the way to it, was moved or replaced"
  check one_candidate 0 . deep/er '' ''
  check several_picked 0 . two/target '' ''
  check given_up 1 . . '' ''
  check no_candidate 1 . . '' "kav: no directory below here has 'zz' in its name"
  check unknown_option 2 . . '' 'kav: unknown option: -z; to look for a name with it, type: kav -- -z'
  # The hint is given in the calling shell's form, and works there.
  check dash_hint 2 sp sp '' "kav: unknown option: -a b; to look for a name with it, type: kav -- $(word '-a b')"
  check dash_hint_followed 0 sp 'sp/-a b' '' ''
  check lone_dash_is_a_word 0 dashes/one dashes/one/- '' ''
  check dash_dash_name 0 dashes/two dashes/two/--x '' ''
  check double_dash_twice 1 deep deep '' "kav: no directory below here has '--' in its name"
  check cdpath_set 0 . deep/er '' ''
  check help 0 . . "$(written_by_kav_choose --help)" ''
  check version 0 . . "$(written_by_kav_choose --version)" ''
  check options_before_the_words 1 . . '' "kav: no directory below here has 'er' in its name"
  check options_of_the_variable 1 . . '' "kav: no directory below here has 'er' in its name"
  check choose_missing "$CANNOT_RUN" . . '' \
    "$(cannot_run_choose "$BATS_TEST_TMPDIR/no_such_choose" 'No such file or directory')"
  check choose_a_directory "$CANNOT_RUN" . . '' "$(cannot_run_choose "$BATS_TEST_TMPDIR/not_a_program" 'Is a directory')"
  check choose_not_executable "$CANNOT_RUN" . . '' \
    "$(cannot_run_choose "$BATS_TEST_TMPDIR/not_executable" 'Permission denied')"
  check picker_missing 127 . . '' "$picker_missing"
  check picker_a_directory 127 . . '' "$picker_directory"
  # Refused after the shell entered it: back, and the way back as before.
  check refused_after 1 sw/a/spot sw/a/spot '' "$changed"
  check refused_during 1 sw/a/spot sw/a/spot '' \
    "kav: '$(shown d/target)' is not the directory that was listed any more: a link or a file stands in its way now"
  check replaced_during 1 sw/a/spot sw/a/spot '' \
    "kav: '$(shown d/target)' is not the directory that was listed any more: another directory stands in its place now"
  check hooks_see_what_was_confirmed 0 . hooked/in '' ''
  check hooks_never_see_a_refusal 1 sw/a/spot sw/a/spot '' "$changed"
}
