#!/usr/bin/env bats
# What people type, in every shell kav has a file for, typed in tmux as a
# person would: Ctrl-D at the picker's prompt leaves like q; a word with
# slashes finds the names at the end of a path, and a path is entered as
# cd enters it; -H, -L, -1 and options after the words. Needs tmux,
# KAV_CHOOSE and KAV_PICKER; KAV_PWSH and KAV_NU name PowerShell and
# nushell, or are empty where they are not installed (their part is then
# skipped, and says so).

load shells_common

setup() {
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  AWKWARD=()
  make_tree
  # Two pages of leaves.
  local i
  for i in $(seq -w 0 14); do mkdir -p "$TREE/leaves/leaf$i"; done
  mkdir -p "$TREE/crates/bevy_pbr" "$TREE/other/bevy_pbr" "$TREE/.github/workflows"
  ln -s crates "$TREE/to_crates"
  SOCKETS=()
}

teardown() { stop_tmux; }

SHELLS=(bash zsh fish pwsh nu)

# shell_there SHELL: whether SHELL can be tested here.
shell_there() {
  case $1 in
    pwsh) [ -n "${KAV_PWSH-}" ] && [ -x "$KAV_PWSH" ] ;;
    nu) [ -n "${KAV_NU-}" ] && [ -x "$KAV_NU" ] && [[ "$("$KAV_NU" --version)" == 0.115.* ]] ;;
    *) command -v "$1" >/dev/null ;;
  esac
}

# start_session SHELL: SHELL in tmux with kav loaded, in the tree, its
# prompt $PROMPT.
start_session() {
  SHELL_NAME=$1
  case $1 in
    bash)
      start_tmux bash --norc --noprofile -i
      PROMPT='$'
      type_line "PS1='\$ '; source '$SHELL_DIR/kav.sh'; \\builtin cd '$TREE'"
      ;;
    zsh)
      start_tmux zsh -f -i
      PROMPT='$'
      type_line "PS1='\$ '; source '$SHELL_DIR/kav.sh'; \\builtin cd '$TREE'"
      ;;
    fish)
      start_tmux fish --no-config -i
      PROMPT='$'
      type_line "function fish_prompt; printf '\$ '; end; source '$SHELL_DIR/kav.fish'; builtin cd '$TREE'"
      ;;
    pwsh)
      start_tmux "$KAV_PWSH" -NoProfile -NoLogo
      wait_for_text 'PS '
      PROMPT='PS>'
      type_line "function prompt { 'PS> ' }; . '$SHELL_DIR/kav.ps1'; Set-Location -LiteralPath '$TREE'"
      ;;
    nu)
      start_tmux "$KAV_NU" --no-config-file --no-std-lib
      wait_for_text '>'
      PROMPT='nu>'
      type_line "\$env.PROMPT_COMMAND = {|| 'nu' }; \$env.PROMPT_INDICATOR = '> '; \$env.PROMPT_COMMAND_RIGHT = ''; source '$SHELL_DIR/kav.nu'; cd '$TREE'"
      ;;
  esac
  wait_for_prompt
}

# where_now: kav's status and the shell's directory, as the shell writes
# them once its prompt is back.
where_now() {
  local result="$BATS_TEST_TMPDIR/where.$RANDOM"
  wait_for_prompt || return 1
  case $SHELL_NAME in
    bash | zsh) type_line "echo \"\$? \$PWD\" > '$result'" ;;
    fish) type_line "echo \"\$status \$PWD\" > '$result'" ;;
    pwsh) type_line "[System.IO.File]::WriteAllText('$result', \"\$LASTEXITCODE \$((Get-Location).Path)\")" ;;
    nu) type_line "\$\"(\$env.LAST_EXIT_CODE) (\$env.PWD)\" | save '$result'" ;;
  esac
  wait_for_file "$result"
}

# go_where_they_say STEP...: in a session of each shell, types each step's
# command (before its "|") and checks that it ends with 0 in the directory
# after its "|".
go_where_they_say() {
  local shell tested=() step
  for shell in "${SHELLS[@]}"; do
    shell_there "$shell" || continue
    tested+=("$shell")
    start_session "$shell"
    for step in "$@"; do
      type_command "${step%%|*}"
      [ "$(where_now)" = "0 ${step#*|}" ] || { echo "in $shell: ${step%%|*}"; screen; return 1; }
    done
    nothing_left || { echo "in $shell"; return 1; }
    stop_tmux
  done
  [ "${#tested[@]}" = "${#SHELLS[@]}" ] ||
    echo "# not installed, so not tried: $(printf '%s\n' "${SHELLS[@]}" "${tested[@]}" | sort | uniq -u | tr '\n' ' ')" >&3
}

@test "Ctrl-D at the picker's prompt stays here with 1, and shows no further page, in every shell" {
  local shell tested=()
  for shell in "${SHELLS[@]}"; do
    shell_there "$shell" || continue
    tested+=("$shell")
    start_session "$shell"
    type_command 'kav leaf'
    wait_for_text '9: leaves/leaf09'
    tmux -L "$SOCKET" send-keys C-d
    [ "$(where_now)" = "1 $TREE" ] || { echo "in $shell"; screen; return 1; }
    ! screen | grep -qF 'leaves/leaf10' || { echo "in $shell, the next page came"; screen; return 1; }
    nothing_left || { echo "in $shell"; return 1; }
    stop_tmux
  done
  [ "${#tested[@]}" = "${#SHELLS[@]}" ] ||
    echo "# not installed, so not tried: $(printf '%s\n' "${SHELLS[@]}" "${tested[@]}" | sort | uniq -u | tr '\n' ' ')" >&3
}

@test "a word with slashes, and a path, go where they say, in every shell" {
  # What is typed, and where it must lead: the home is the test's own.
  local steps=("kav crates/bevy_pbr|$TREE/crates/bevy_pbr" "kav ../../other|$TREE/other" "kav ..|$TREE"
    "kav ~|$BATS_TEST_TMPDIR" "kav ./tree/leaves/|$TREE/leaves")
  go_where_they_say "${steps[@]}"
}

@test "-H, -L, -1 and options after the words go where they say, in every shell" {
  local steps=("kav -H workflows|$TREE/.github/workflows" "kav ~/tree|$TREE" "kav -L to_crates|$TREE/to_crates"
    "kav ~/tree|$TREE" "kav leaf -1|$TREE/leaves/leaf00" "kav ~/tree|$TREE"
    "kav leaves -d 2 leaf14|$TREE/leaves/leaf14")
  go_where_they_say "${steps[@]}"
}
