#!/usr/bin/env bats
# Each awkward name picked in PowerShell and nushell, from shell/kav.ps1 and
# shell/kav.nu: a shell run on a script for each pick, with the picker's
# replies on standard input. A suite of its own, for CTest to run beside
# pwsh_nu.bats; CTest runs it once for each shell, as that one.

load pwsh_nu_common

@test "several candidates: the picked one is entered, each awkward name exactly" {
  local name words
  for name in "${AWKWARD[@]}"; do
    words=$(word "$name")
    # A word that reads as an option or a path goes after a --.
    [[ "$name" != -x && "$name" != '~' ]] || words="-- $words"
    run_kav $'1\n' "kav $words"
    [ "$status" = 0 ] && [ "$dir" = "$TREE/$name/$name" ] || { echo "$name: status $status in $dir: $err"; return 1; }
    run_kav $'0\n' "kav $words"
    [ "$status" = 0 ] && [ "$dir" = "$TREE/$name" ] || { echo "$name: status $status in $dir: $err"; return 1; }
    # The pages are on standard error, the terminal too.
    [ "$err" = $'\n\t0: '"$name"$'\n\t1: '"$name/$name"$'\n*' ] || { echo "$name: dialogue"; printf '%s' "$err" | od -c; return 1; }
    [ -z "$out" ] || { echo "$name: returned $out"; return 1; }
  done
}
