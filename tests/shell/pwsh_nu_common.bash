# shellcheck shell=bash
# What the suites of PowerShell and nushell share: the tree, the awkward
# names that each shell reads as something else, and kav run by the shell
# on a script. Loaded with bats' `load`.

load shells_common

setup() {
  case ${KAV_SHELL-} in
    pwsh)
      need_shell pwsh "${KAV_PWSH-}"
      SHELL_PROGRAM=$KAV_PWSH
      # Names that PowerShell reads as something else when typed bare.
      AWKWARD=('it’s' '$HOME' '@(x)' 'a:b' '1e3')
      ;;
    nu)
      need_shell nu "${KAV_NU-}"
      [[ "$("$KAV_NU" --version)" == 0.115.* ]] ||
        skip "nu $("$KAV_NU" --version) is not 0.115, for which kav.nu is written"
      SHELL_PROGRAM=$KAV_NU
      AWKWARD=('*' 'back\slash' '$env.HOME' '(x)' '123' "a'b\"c")
      ;;
    *) echo "set KAV_SHELL to pwsh or nu"; return 1 ;;
  esac
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  AWKWARD+=('a b' 'a"b' '-x' ';ls' '$(touch pwned)' "it's" '[x]' ' lead and trail ' 'café' 'back`tick' '{x}' '#x' '~')
  make_tree
  parser_tree
  SOCKETS=()
}

teardown() { stop_tmux; }

# word WORD: WORD as the shell reads it back as that text. PowerShell: in
# single quotes, each quote doubled, the typographic ones too. nushell:
# between double quotes, with \ and " escaped.
word() {
  local text=$1 quote
  if [ "$KAV_SHELL" = pwsh ]; then
    for quote in "'" '‘' '’' '‚' '‛'; do text=${text//"$quote"/"$quote$quote"}; done
    printf "'%s'" "$text"
  else
    text=${text//\\/\\\\}
    printf '"%s"' "${text//\"/\\\"}"
  fi
}

# run_kav REPLIES COMMAND: COMMAND, the shell's own text such as "kav 'a b'",
# run by the shell started in the tree, with REPLIES on standard input, and
# the user's cd taken. Sets status (in PowerShell $LASTEXITCODE afterwards,
# empty when no program ran; in nushell kav's, since a failing program's
# status ends it, or 99 for another error), dir (the directory afterwards),
# out and err. KAV_FILE, when set, is the file to load instead of shell/'s.
run_kav() {
  printf '%s' "$1" >"$BATS_TEST_TMPDIR/replies"
  local result="$BATS_TEST_TMPDIR/result" script
  rm -f "$result"
  if [ "$KAV_SHELL" = pwsh ]; then
    script=$BATS_TEST_TMPDIR/run.ps1
    cat >"$script" <<EOF
Set-StrictMode -Version Latest
\$PSNativeCommandUseErrorActionPreference = \$true
\$PSNativeCommandArgumentPassing = 'Legacy'
foreach (\$name in 'cd', 'sl', 'chdir', 'kav_choose') {
  Set-Alias -Name \$name -Value Write-Output -Option AllScope -Scope Global -Force
}
foreach (\$name in 'Set-Location', 'Get-Location', 'Get-Item', 'Get-Command', 'Where-Object', 'Select-Object',
  'New-Object', 'Register-ArgumentCompleter') {
  Set-Item -Path "function:global:\$name" -Value { 'hijacked' }
}
. '${KAV_FILE:-$SHELL_DIR/kav.ps1}'
Microsoft.PowerShell.Management\\Set-Location -LiteralPath \$env:TREE
# What kav says on the error stream, a line each as the other shells say it.
& {
$2
} 2>&1 | Microsoft.PowerShell.Core\\ForEach-Object {
  if (\$_ -is [System.Management.Automation.ErrorRecord]) { [Console]::Error.WriteLine('kav: ' + \$_.Exception.Message) } else { \$_ }
}
\$status = Microsoft.PowerShell.Utility\\Get-Variable -Name LASTEXITCODE -Scope Global -ValueOnly -ErrorAction Ignore
[System.IO.File]::WriteAllText(\$env:RESULT, "\$status\`n" + (Microsoft.PowerShell.Management\\Get-Location).Path)
EOF
    set -- "$KAV_PWSH" -NoProfile -NonInteractive -File "$script"
  else
    script=$BATS_TEST_TMPDIR/run.nu
    cat >"$script" <<EOF
def --env cd [...where] { print hijacked }
alias kav_choose = print hijacked
source $(word "${KAV_FILE:-$SHELL_DIR/kav.nu}")
%cd \$env.TREE
let status = try { let value = ($2); if \$value != null { print \$value }; 0 } catch {|error| \$error.exit_code? | default 99 }
\$"(\$status)\n(\$env.PWD)" | save --force \$env.RESULT
EOF
    set -- "$KAV_NU" --no-config-file --no-std-lib "$script"
  fi
  env TREE="$TREE" RESULT="$result" TMPDIR="$KAV_TMP" PATH="$SHIMS:$PATH" "$@" \
    <"$BATS_TEST_TMPDIR/replies" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" 3>&- || true
  [ -s "$result" ] || { echo "$KAV_SHELL did not finish: $(cat "$BATS_TEST_TMPDIR/err") $(cat "$BATS_TEST_TMPDIR/out")"; return 1; }
  status=$(head -n 1 "$result")
  dir=$(tail -n +2 "$result"; printf .)
  dir=${dir%.}
  out=$(cat "$BATS_TEST_TMPDIR/out")
  err=$(cat "$BATS_TEST_TMPDIR/err")
  nothing_left
}

# in_shell PWSH NU: the first in PowerShell, the second in nushell.
in_shell() { if [ "$KAV_SHELL" = pwsh ]; then printf '%s' "$1"; else printf '%s' "$2"; fi; }

