#!/usr/bin/env bats
# kav typed at PowerShell and nushell in tmux: a digit at the page, Ctrl-C,
# Tab. A suite of its own, for CTest to run beside pwsh_nu.bats; CTest runs
# it once for each shell, as that one.

load pwsh_nu_common

# start_session: the shell in tmux, with kav loaded (in nushell by use, as
# its start-up line does), in the tree, with a prompt of its own ($PROMPT),
# and a user's own cd that goes nowhere.
start_session() {
  if [ "$KAV_SHELL" = pwsh ]; then
    start_tmux "$KAV_PWSH" -NoProfile -NoLogo
    wait_for_text 'PS '
    PROMPT='PS>'
    type_line "function prompt { 'PS> ' }; . $(word "$SHELL_DIR/kav.ps1"); Set-Location -LiteralPath $(word "$TREE"); Set-Alias cd Write-Output -Option AllScope -Force"
  else
    start_tmux "$KAV_NU" --no-config-file --no-std-lib
    wait_for_text '>'
    PROMPT='nu>'
    type_line "\$env.PROMPT_COMMAND = {|| 'nu' }; \$env.PROMPT_INDICATOR = '> '; \$env.PROMPT_COMMAND_RIGHT = ''; use $(word "$SHELL_DIR/kav.nu"); %cd $(word "$TREE"); def --env cd [...where] { print hijacked }"
  fi
  wait_for_prompt
}

# where_now: kav's status and the directory, and in PowerShell the
# console's encoding, as the shell writes them once its prompt is back.
where_now() {
  local result="$BATS_TEST_TMPDIR/where.$RANDOM"
  wait_for_prompt || return 1
  type_line "$(in_shell "[System.IO.File]::WriteAllText($(word "$result"), \"\$LASTEXITCODE \$((Get-Location).Path) \$([Console]::OutputEncoding.WebName)\")" \
    "\$\"(\$env.LAST_EXIT_CODE) (\$env.PWD)\" | save $(word "$result")")"
  wait_for_file "$result"
}

@test "in a terminal: a digit at the prompt goes there, and the way back comes back" {
  start_session
  type_command 'kav mixedcase'
  wait_for_text '1: deep/er/MIXEDcase'
  type_line 1
  [ "$(where_now)" = "0 $TREE/deep/er/MIXEDcase$(in_shell ' utf-8')" ]
  type_command "$(in_shell 'Set-Location -' '%cd -')"
  [ "$(where_now)" = "0 $TREE$(in_shell ' utf-8')" ]
  nothing_left
}

@test "in a terminal: Ctrl-C at the page and during a long walk stays, with 130, and the console's encoding as it was" {
  slow_finder
  local finder
  for finder in "$KAV_CHOOSE" "$SLOW"; do
    start_session
    # In PowerShell, an encoding that kav does not use, to see it come back.
    type_command "$(in_shell "[Console]::OutputEncoding = [System.Text.Encoding]::Latin1; \$env:KAV_CHOOSE = $(word "$finder"); kav a" \
      "\$env.KAV_CHOOSE = $(word "$finder"); kav a")"
    wait_for_text '1: '
    tmux -L "$SOCKET" send-keys C-c
    [ "$(where_now)" = "130 $TREE$(in_shell ' iso-8859-1')" ] || { echo "$finder"; screen; return 1; }
    nothing_left
    # The session goes on, with the finder that does not dawdle.
    type_command "$(in_shell "\$env:KAV_CHOOSE = $(word "$KAV_CHOOSE"); kav babel" "\$env.KAV_CHOOSE = $(word "$KAV_CHOOSE"); kav babel")"
    [ "$(where_now)" = "0 $TREE/pkgs/@babel$(in_shell ' iso-8859-1')" ] ||
      { echo "$finder: the session went wrong"; screen; return 1; }
    stop_tmux
  done
}

@test "in a terminal: Tab lists several names, and completes one whole and quoted" {
  start_session
  tmux -L "$SOCKET" send-keys -l 'kav mixed'
  # PowerShell lists them at the second Tab.
  tmux -L "$SOCKET" send-keys Tab
  [ "$KAV_SHELL" = nu ] || tmux -L "$SOCKET" send-keys Tab
  wait_for_text 'MIXEDcase'
  wait_for_text 'MixedCase'
  tmux -L "$SOCKET" send-keys C-c
  wait_for_prompt
  tmux -L "$SOCKET" send-keys -l 'kav pwn'
  tmux -L "$SOCKET" send-keys Tab
  wait_for_text "kav $(word '$(touch pwned)')"
  tmux -L "$SOCKET" send-keys Enter
  wait_for_text '1: $(touch pwned)/$(touch pwned)'
  type_line 1
  [ "$(where_now)" = "0 $TREE/\$(touch pwned)/\$(touch pwned)$(in_shell ' utf-8')" ]
  nothing_left
}
