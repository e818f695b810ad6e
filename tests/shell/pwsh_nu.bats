#!/usr/bin/env bats
# kav in PowerShell (pwsh 7, here on Linux) and in nushell 0.115, from
# shell/kav.ps1 and shell/kav.nu: first run by the shell on a script with
# the picker's replies on standard input, with a user's own cd (in
# PowerShell also Set-Location and other cmdlets' names, strict mode and
# preferences that turn a status into an error). Every run also checks that
# nothing was run and no private directory was left. Each awkward name, and
# kav typed at in tmux, are suites of their own (pwsh_nu_names.bats,
# pwsh_nu_terminal.bats), which CTest runs beside this one.
#
# CTest runs this file once for each shell, named by KAV_SHELL (pwsh or
# nu), with the shell's path in KAV_PWSH or KAV_NU, which is empty when it
# is not installed: every test is then skipped and says why. Needs
# KAV_CHOOSE and KAV_PICKER too.

load pwsh_nu_common

@test "exactly one candidate is entered at once, and nothing is said or returned" {
  run_kav "" 'kav babel'
  [ "$status" = 0 ] && [ "$dir" = "$TREE/pkgs/@babel" ] || { echo "status $status in $dir: $err"; return 1; }
  [ -z "$out$err" ] || { echo "said: $out$err"; return 1; }
  run_kav "" "$(in_shell '$got = @(kav babel); if ($got.Count -ne 0) { throw "returned $got" }' \
    'let got = (kav babel); if $got != null { error make {msg: $"returned ($got)"} }')"
  [ "$status" = 0 ] && [ "$dir" = "$TREE/pkgs/@babel" ] || { echo "status $status in $dir: $err"; return 1; }
}

@test "a path the shell cannot hold, or PowerShell cannot enter exactly, is left out and said" {
  mkdir -p "$TREE/caf"$'\xe9'"_lo" "$TREE/ok_lo"
  local said="kav: left out 1 directory whose path is not UTF-8, which this shell's text cannot hold"
  if [ "$KAV_SHELL" = pwsh ]; then
    # Its file system provider takes them for a wildcard or a separator,
    # -LiteralPath or not, and would enter another directory.
    mkdir -p "$TREE/a*b_lo" "$TREE/q?_lo" "$TREE/back\slash_lo"
    said+=$'\n'"kav: left out 3 directories whose paths hold a *, ? or \\, which PowerShell would take for a wildcard or a separator"
  fi
  run_kav "" 'kav _lo'
  [ "$status" = 0 ] && [ "$dir" = "$TREE/ok_lo" ] || { echo "status $status in $dir: $err"; return 1; }
  [ "$err" = "$said" ] || { echo "said: $err"; return 1; }
  run_kav "" "$(in_shell '$line = "kav _l"
(TabExpansion2 $line $line.Length).CompletionMatches | Microsoft.PowerShell.Core\ForEach-Object { $_.CompletionText }' \
    '"kav _l" | commandline complete | str join (char nl) | print')"
  [ "$out" = ok_lo ] || { echo "offered: $out"; return 1; }
}

@test "a pick on the first page and on the third" {
  page_tree
  local replies expected
  for replies in $'3\n:p03' $'\n\n4\n:p24' $'\n7\n:p17'; do
    expected=${replies##*:}
    run_kav "${replies%:*}" 'kav pages p'
    [ "$status" = 0 ] && [ "$dir" = "$TREE/pages/$expected" ] || { echo "${replies%:*}: status $status in $dir"; return 1; }
  done
}

@test "q, a list that runs out, and no match stay here with status 1" {
  local replies
  for replies in $'q\n' $'\n' ''; do
    run_kav "$replies" 'kav mixedcase'
    [ "$status" = 1 ] && [ "$dir" = "$TREE" ] || { echo "'$replies': status $status in $dir"; return 1; }
  done
  run_kav "" 'kav nothing_here'
  [ "$status" = 1 ] && [ "$dir" = "$TREE" ] || { echo "status $status in $dir"; return 1; }
  [ "$err" = "kav: no directory below here has 'nothing_here' in its name" ] || { echo "said: $err"; return 1; }
}

@test "several words: the last in the directory's name, the earlier ones above it in order" {
  run_kav "" 'kav parser src'
  [ "$status" = 0 ] && [ "$dir" = "$TREE/pkgs/@babel/parser/src" ] || { echo "status $status in $dir"; return 1; }
  run_kav "" 'kav src parser'
  [ "$status" = 0 ] && [ "$dir" = "$TREE/src/parser" ] || { echo "status $status in $dir"; return 1; }
}

@test "options, and -- before a word that begins with a dash" {
  # command | shells | status | start of standard output | in standard error
  local rows=(
    "kav -h|pwsh nu|0|usage: kav [OPTION...] [--] [WORD...]|"
    "kav --help|pwsh nu|0|usage: kav [OPTION...] [--] [WORD...]|"
    "kav --version|pwsh nu|0|kav |"
    "kav -z|pwsh nu|2||kav: unknown option: -z"
    "kav -- -h|pwsh nu|1||kav: no directory below here has '-h' in its name"
    # In quotes too, as a program would take it: the -- makes it a word.
    "kav '-z'|pwsh|2||kav: unknown option: -z; to look for a name with it, type: kav -- -z"
  )
  local row command shells code start end
  for row in "${rows[@]}"; do
    IFS='|' read -r command shells code start end <<<"$row"
    [[ " $shells " == *" $KAV_SHELL "* ]] || continue
    run_kav "" "$command"
    [ "$status" = "$code" ] && [ "$dir" = "$TREE" ] || { echo "$command: status $status in $dir: $err"; return 1; }
    [[ "$out" == "$start"* ]] || { echo "$command: $out"; return 1; }
    [[ "$err" == *"$end"* ]] || { echo "$command: $err"; return 1; }
  done
  # Options before the words, and -- after them.
  local command expected
  for row in "kav -d 1 mixedcase|MixedCase" "kav --depth 1 mixedcase|MixedCase" "kav --skip deep mixedcase|MixedCase" \
    "kav -d 1 -- -x|-x" "kav --depth=1 -- -x|-x"; do
    command=${row%|*}
    expected=${row#*|}
    run_kav "" "$command"
    [ "$status" = 0 ] && [ "$dir" = "$TREE/$expected" ] || { echo "$command: status $status in $dir: $err"; return 1; }
  done
  # The usage and the version are kav's output, as a program's are.
  run_kav "" "$(in_shell '$got = kav --version; if ($got -notmatch "^kav [0-9]+\.[0-9]+\.[0-9]+$") { throw "got $got" }' \
    'let got = (kav --version); if not ($got =~ "^kav [0-9]+[.][0-9]+[.][0-9]+") { error make {msg: $got} }')"
  [ "$status" = 0 ] || { echo "$err"; return 1; }
}

@test "after kav, the shell's way back goes to where kav started" {
  run_kav $'0\n' "$(in_shell \
    'Microsoft.PowerShell.Management\Set-Location deep; Microsoft.PowerShell.Management\Set-Location ..; kav mixedcase; Microsoft.PowerShell.Management\Set-Location -' \
    '%cd deep; %cd ..; kav mixedcase; %cd -')"
  [ "$dir" = "$TREE" ] || { echo "in $dir: $err"; return 1; }
}

# swap_tree: $TREE/sw/a/here holding e_target and d/target, the two
# candidates of `kav target` there, and $TREE/sw/via, a link to a; and
# $OUTSIDE, which a link may put in the way, where here/d/target and
# target are too.
swap_tree() {
  rm -rf "$TREE/sw" "$OUTSIDE"
  mkdir -p "$TREE/sw/a/here/d/target" "$TREE/sw/a/here/e_target" "$OUTSIDE/here/d/target" "$OUTSIDE/here/e_target" \
    "$OUTSIDE/target"
  ln -s a "$TREE/sw/via"
}

# finder_that_then SCRIPT: $BATS_TEST_TMPDIR/finder, a kav_choose that runs
# SCRIPT once the real one has ended well, after it looked at the path it
# hands back and before the shell enters it (not after --is-here). Only
# where it is needed: sh sets a $PWD of its own for kav_choose.
finder_that_then() {
  printf '#!/bin/sh\n"%s" "$@" || exit\ncase " $* " in *" --is-here "*) ;; *) %s ;; esac\n' "$KAV_CHOOSE" "$1" \
    >"$BATS_TEST_TMPDIR/finder"
  chmod +x "$BATS_TEST_TMPDIR/finder"
}

@test "a directory on the way swapped for a link or replaced, while the page is shown or right after" {
  OUTSIDE=$BATS_TEST_TMPDIR/outside
  local sw="$TREE/sw" here="$TREE/sw/a/here"
  local below="mv '$here/d' '$here/d_away' && ln -s '$OUTSIDE' '$here/d'"
  # start | done while the page is shown | done once kav_choose has looked
  # | status | directory afterwards | what is said after the page
  local rows=(
    "$here|||0|$here/d/target|"
    # Entered as the shell names it.
    "$sw/via/here|||0|$sw/via/here/d/target|"
    "$here|$below||1|$here|kav: 'd/target' is not the directory that was listed any more: a link or a file stands in its way now"
    "$here||$below|1|$here|kav: the directory entered is not the one that was listed: it, or one on the way to it, was moved or replaced"
    # The current directory is elsewhere now: the one listed is entered
    # where it went.
    "$here|mv '$sw/a' '$sw/a_away' && ln -s '$OUTSIDE' '$sw/a'||0|$sw/a_away/here/d/target|"
    "$here|mv '$here' '$sw/a/here_moved' && mkdir '$here' && ln -s '$OUTSIDE' '$here/d'||0|$sw/a/here_moved/d/target|"
  )
  local row start during after code expected said command back finder
  for row in "${rows[@]}"; do
    IFS='|' read -r start during after code expected said <<<"$row"
    picker_that_first "$during"
    finder=$KAV_CHOOSE
    if [ -n "$after" ]; then
      finder_that_then "$after"
      finder=$BATS_TEST_TMPDIR/finder
    fi
    command="$(in_shell "Microsoft.PowerShell.Management\\Set-Location -LiteralPath $(word "$start")" "%cd $(word "$start")"); kav target"
    # Then the way back, once: to where the shell was before, as if kav had not moved.
    back="$(in_shell "$command; Microsoft.PowerShell.Management\\Set-Location -" \
      "%cd $(word "$start"); try { kav target } catch {|failure| %cd -; \$failure.raw }")"
    swap_tree
    KAV_PICKER="$BATS_TEST_TMPDIR/picker" KAV_CHOOSE="$finder" run_kav $'1\n' "$command"
    [ "$status" = "$code" ] && [ "$dir" = "$expected" ] || { echo "$row: status $status in $dir: $err"; return 1; }
    [ "$err" = $'\n\t0: e_target\n\t1: d/target\n*'"$said" ] || { echo "$row: said"; printf '%s' "$err" | od -c; return 1; }
    [ "$code" = 1 ] || continue
    swap_tree
    KAV_PICKER="$BATS_TEST_TMPDIR/picker" KAV_CHOOSE="$finder" run_kav $'1\n' "$back"
    [ "$status" = 1 ] && [ "$dir" = "$TREE" ] || { echo "$row: the way back: status $status in $dir: $err"; return 1; }
  done
}

@test "sourced through a symbolic link, kav finds kav_choose beside the real file" {
  local links="$BATS_TEST_TMPDIR/links" repo="$BATS_TEST_TMPDIR/repo" prefix="$BATS_TEST_TMPDIR/prefix"
  local file=kav.$(in_shell ps1 nu)
  mkdir -p "$links" "$repo/shell" "$repo/build" "$prefix/share/kav" "$prefix/bin" "$prefix/libexec/kav"
  cp "$SHELL_DIR/$file" "$repo/shell/"
  cp "$SHELL_DIR/$file" "$prefix/share/kav/"
  # kav.ps1 imports the module from beside it: Modules/kav in the checkout,
  # ../powershell/Modules/kav in an install tree.
  if [ "$KAV_SHELL" = pwsh ]; then
    mkdir -p "$repo/shell/Modules" "$prefix/share/powershell/Modules"
    cp -R "$SHELL_DIR/Modules/kav" "$repo/shell/Modules/"
    cp -R "$SHELL_DIR/Modules/kav" "$prefix/share/powershell/Modules/"
  fi
  cp "$KAV_CHOOSE" "$KAV_PICKER" "$repo/build/"
  cp "$KAV_CHOOSE" "$prefix/bin/"
  cp "$KAV_PICKER" "$prefix/libexec/kav/"
  # PowerShell dot-sources a file only by a name ending in .ps1.
  ln -s "$repo/shell/$file" "$links/checkout.${file#*.}"
  ln -s "../prefix/share/kav/$file" "$links/installed.${file#*.}"
  local link
  for link in checkout installed; do
    KAV_FILE="$links/$link.${file#*.}" KAV_CHOOSE='' KAV_PICKER='' run_kav $'1\n' 'kav mixedcase'
    [ "$status" = 0 ] && [ "$dir" = "$TREE/deep/er/MIXEDcase" ] || { echo "$link: status $status in $dir: $err"; return 1; }
  done
}

@test "a finder that cannot be found is named, with status 127" {
  local lonely="$BATS_TEST_TMPDIR/lonely" message='kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path'
  mkdir -p "$lonely"
  cp "$SHELL_DIR/kav.$(in_shell ps1 nu)" "$lonely/"
  [ "$KAV_SHELL" != pwsh ] || cp -R "$SHELL_DIR/Modules" "$lonely/"
  KAV_FILE="$lonely/kav.$(in_shell ps1 nu)" KAV_CHOOSE='' run_kav $'0\n' 'kav mixedcase'
  [ "$status" = 127 ] && [ "$dir" = "$TREE" ] || { echo "status $status in $dir"; return 1; }
  [ "$err" = "$message" ] || { echo "said: $err"; return 1; }
}

@test "Windows PowerShell 5.1: the module and kav.ps1 are ASCII, hold none of pwsh 7's operators, and quote as Windows splits" {
  [ "$KAV_SHELL" = pwsh ] || skip "PowerShell only"
  # 5.1 reads a file without a byte order mark in the ANSI code page.
  local files=("$SHELL_DIR/kav.ps1" "$SHELL_DIR/Modules/kav/kav.psm1" "$SHELL_DIR/Modules/kav/kav.psd1") file
  for file in "${files[@]}"; do
    if LC_ALL=C grep -n '[^ -~]' "$file"; then echo "$file is not ASCII"; return 1; fi
  done
  run_kav "" '$newer = "AndAnd", "OrOr", "QuestionQuestion", "QuestionQuestionEquals", "QuestionDot", "QuestionLBracket", "QuestionMark"
foreach ($file in '"$(word "${files[0]}"), $(word "${files[1]}"), $(word "${files[2]}")"') {
  $tokens = $null
  $errors = $null
  $null = [System.Management.Automation.Language.Parser]::ParseFile($file, [ref] $tokens, [ref] $errors)
  if ($errors.Count -gt 0) { throw $errors[0] }
  foreach ($token in $tokens) {
    if ($newer -contains [string] $token.Kind) { [Console]::Out.WriteLine("$file line $($token.Extent.StartLineNumber): $($token.Text)") }
  }
}'
  [ -z "$out$err" ] || { echo "$out$err"; return 1; }
  # .NET splits ProcessStartInfo.Arguments as Windows does on every
  # platform, so the quoting that 5.1 gets is tried here too.
  local words=('' 'a b' 'a"b' 'a\b' 'a\"b' 'end\' 'end\\' '"' '\' ' lead' "it's" '$(x)' 'tab	in' 'x\\"y z')
  local list="" one
  for one in "${words[@]}"; do list+="$(word "$one"), "; done
  run_kav "" "\$words = @(${list%, })
\$info = [System.Diagnostics.ProcessStartInfo]::new('/usr/bin/printf')
\$info.Arguments = (@('%s\0') + @(foreach (\$word in \$words) { & (Microsoft.PowerShell.Core\\Get-Module kav) { _kav_quote \$args[0] } \$word })) -join ' '
\$info.UseShellExecute = \$false
\$info.RedirectStandardOutput = \$true
\$process = [System.Diagnostics.Process]::Start(\$info)
[Console]::Out.Write(\$process.StandardOutput.ReadToEnd())
\$process.WaitForExit()"
  [ -z "$err" ] || { echo "$err"; return 1; }
  local got=() i
  mapfile -d '' -t got <"$BATS_TEST_TMPDIR/out"
  [ "${#got[@]}" = "${#words[@]}" ] || { echo "got ${#got[@]} words:"; od -c "$BATS_TEST_TMPDIR/out"; return 1; }
  for i in "${!words[@]}"; do
    [ "${got[$i]}" = "${words[$i]}" ] || { echo "[${words[$i]}] came back as [${got[$i]}]"; return 1; }
  done
}

@test "help kav in nushell and Get-Help kav in PowerShell tell what kav does" {
  run_kav "" "$(in_shell 'Microsoft.PowerShell.Core\Get-Help kav | Out-String -Width 200' 'help kav | print')"
  [[ "$out" == *"Go to a directory below this one whose name contains WORD"* ]] || { echo "$out $err"; return 1; }
  [[ "$out" == *"kav -h"* ]] || { echo "$out"; return 1; }
}

@test "nushell: each way of loading kav.nu gives the command kav, its completer and its help, and keeps its helpers" {
  [ "$KAV_SHELL" = nu ] || skip "nushell only"
  local file
  file=$(word "$SHELL_DIR/kav.nu")
  # how it is loaded | the commands and aliases it leaves, sorted: `kav
  # kav`, a helper or anything else would show here.
  local rows=(
    "use $file|kav"
    "use $file main|kav"
    "use $file *|kav"
    "overlay use $file|kav"
    # A sourced file leaves each of its names: kav, and main, which does
    # nothing when nushell runs it as the script's main at the end.
    "source $file|kav main"
  )
  local row how names
  for row in "${rows[@]}"; do
    how=${row%|*}
    names=${row##*|}
    cat >"$BATS_TEST_TMPDIR/use.nu" <<EOF
$how
%cd $(word "$TREE")
kav babel
let names = ((scope commands | where type == custom | get name) ++ (scope aliases | get name) | sort | str join " ")
let offered = ("kav pars" | commandline complete | str join " ")
let helped = (help kav | str contains "Go to a directory below this one whose name contains WORD")
\$"(\$env.PWD)\n(\$names)\n(\$offered)\n(\$helped)" | save $(word "$BATS_TEST_TMPDIR/used")
EOF
    rm -f "$BATS_TEST_TMPDIR/used"
    # As typed, or read from config.nu: a script of its own would add
    # nushell's command for the script.
    env TMPDIR="$KAV_TMP" "$KAV_NU" --no-config-file --no-std-lib --commands "$(cat "$BATS_TEST_TMPDIR/use.nu")" \
      </dev/null >"$BATS_TEST_TMPDIR/use.out" 2>&1 3>&- || { echo "$how failed: $(cat "$BATS_TEST_TMPDIR/use.out")"; return 1; }
    [ "$(cat "$BATS_TEST_TMPDIR/used")" = "$TREE/pkgs/@babel"$'\n'"$names"$'\nparser\ntrue' ] ||
      { echo "$how gave:"; cat "$BATS_TEST_TMPDIR/used"; return 1; }
  done
  # nushell runs a script's main when the script ends: the main that a
  # sourced kav.nu leaves does nothing, where kav would show its page here.
  printf 'source %s\n%%cd %s\n' "$file" "$(word "$TREE")" >"$BATS_TEST_TMPDIR/script.nu"
  env TMPDIR="$KAV_TMP" "$KAV_NU" --no-config-file --no-std-lib "$BATS_TEST_TMPDIR/script.nu" </dev/null \
    >"$BATS_TEST_TMPDIR/script.out" 2>&1 3>&- || { echo "the script failed: $(cat "$BATS_TEST_TMPDIR/script.out")"; return 1; }
  [ ! -s "$BATS_TEST_TMPDIR/script.out" ] || { echo "the script said: $(cat "$BATS_TEST_TMPDIR/script.out")"; return 1; }
  nothing_left
}
