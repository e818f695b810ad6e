#!/usr/bin/env bats
# What kav promises in every shell, as one table of rows (contract_rows.bash)
# that the same helper runs in each: bash, zsh, fish, PowerShell and
# nushell (tests/windows/kav_cmd_contract.bats runs it in cmd). Each shell
# runs every row in one process of its own (a script that the helper
# writes from the table in the shell's own syntax), and each row is then
# checked: the shell's status and its own failure (&& stops), what kav put
# on the shell's standard output and on its error stream, the directory
# afterwards, and where the shell's way back goes then.
#
# CTest runs this file once for each shell, named by KAV_SHELL, so that
# the five run side by side. Needs KAV_CHOOSE and KAV_PICKER (the built
# finder and picker), and KAV_PWSH and KAV_NU, empty where those shells
# are not installed: their rows are then skipped, and say why.

load shells_common
load contract_rows

# What these shells give a command they cannot run, and kav in its place.
CANNOT_RUN=127

setup_file() {
  export KAV_REAL_CHOOSE=$KAV_CHOOSE
}

setup() {
  case ${KAV_SHELL-} in
    bash | zsh | fish) ;;
    pwsh) need_shell pwsh "${KAV_PWSH-}" ;;
    nu)
      need_shell nu "${KAV_NU-}"
      [[ "$("$KAV_NU" --version)" == 0.115.* ]] ||
        skip "nu $("$KAV_NU" --version) is not 0.115, for which kav.nu is written"
      ;;
    *) echo "set KAV_SHELL to bash, zsh, fish, pwsh or nu"; return 1 ;;
  esac
  : "${KAV_PICKER:?set KAV_PICKER to the built kav_picker}"
  : "${KAV_CHOOSE:?set KAV_CHOOSE to the built kav_choose}"
  TREE="$BATS_TEST_TMPDIR/tree"
  KAV_TMP="$BATS_TEST_TMPDIR/tmp"
  RESULTS="$BATS_TEST_TMPDIR/results"
  MARKS="$BATS_TEST_TMPDIR/marks"
  mkdir -p "$KAV_TMP" "$RESULTS" "$MARKS"
  contract_tree
  SOCKETS=()
}

teardown() { stop_tmux; }

# pickers: $BATS_TEST_TMPDIR/pick, a picker that takes the entry numbered
# $KAV_TEST_PICK (from 1) off the list without asking, or gives up when
# that is q; and $BATS_TEST_TMPDIR/pick_swapping, which first swaps the
# directory on the way for a link ($KAV_TEST_SWAP), then picks. No row
# reads from standard input, which a long-lived PowerShell cannot hand on
# to each of its children.
pickers() {
  cat >"$BATS_TEST_TMPDIR/pick" <<'EOF'
#!/bin/sh
[ "$KAV_TEST_PICK" != q ] || exit 1
entry=$(sed -n "${KAV_TEST_PICK}p" kav_dirs_found.txt)
printf '"%s"' "$entry" >kav_dir_selected.txt
EOF
  printf '#!/bin/sh\nsh -c "$KAV_TEST_SWAP"\nexec "%s"\n' "$BATS_TEST_TMPDIR/pick" >"$BATS_TEST_TMPDIR/pick_swapping"
  # A kav_choose that swaps the directory once it has looked at the path it
  # hands back, before the shell enters it.
  printf '#!/bin/sh\n"%s" "$@" || exit\ncase " $* " in *" --is-here "*|*" --complete "*) ;; *) sh -c "$KAV_TEST_SWAP" ;; esac\n' \
    "$KAV_REAL_CHOOSE" >"$BATS_TEST_TMPDIR/choose_swapping"
  chmod +x "$BATS_TEST_TMPDIR/pick" "$BATS_TEST_TMPDIR/pick_swapping" "$BATS_TEST_TMPDIR/choose_swapping"
}

# Where the shell comes from to each row's start, so that its way back goes
# there unless kav went somewhere.
WAY_BACK=hooked

# word TEXT: TEXT as a word of the shell's own, quoted as it reads it back.
word() {
  local text=$1 quote
  case $KAV_SHELL in
    pwsh)
      for quote in "'" '‘' '’' '‚' '‛'; do text=${text//"$quote"/"$quote$quote"}; done
      printf "'%s'" "$text"
      ;;
    nu)
      text=${text//\\/\\\\}
      printf '"%s"' "${text//\"/\\\"}"
      ;;
    fish)
      text=${text//\\/\\\\}
      printf "'%s'" "${text//\'/\\\'}"
      ;;
    *) printf "'%s'" "${text//\'/\'\\\'\'}" ;;
  esac
}

# The lines of the script that runs one row, in the shell's syntax; the
# script's prelude and end are those of script() below.
row() {
  local name=$1 start=$2 setup=$3 words='' item
  shift 5
  [ "$1" = -- ] && shift
  for item; do words+=" $(word "$item")"; done
  local -a sets=() unsets=()
  local choose='' picker='' swap='' hooks=0
  for item in $setup; do
    case $item in
      pick=*) sets+=("KAV_TEST_PICK=${item#pick=}"); picker=${picker:-$BATS_TEST_TMPDIR/pick} ;;
      picker=missing) picker="$BATS_TEST_TMPDIR/no_such_picker" ;;
      picker=directory) picker="$BATS_TEST_TMPDIR/not_a_program" ;;
      choose=missing) choose="$BATS_TEST_TMPDIR/no_such_choose" ;;
      choose=directory) choose="$BATS_TEST_TMPDIR/not_a_program" ;;
      choose=not_executable) choose="$BATS_TEST_TMPDIR/not_executable" ;;
      options=*) item=${item#options=}; sets+=("KAV_OPTIONS=${item//_/ }") ;;
      cdpath) sets+=("CDPATH=$BATS_TEST_TMPDIR/decoy") ;;
      swap_during) swap=$(swapped); picker="$BATS_TEST_TMPDIR/pick_swapping" ;;
      replace_during) swap=$(swapped another); picker="$BATS_TEST_TMPDIR/pick_swapping" ;;
      swap_after) swap=$(swapped); choose="$BATS_TEST_TMPDIR/choose_swapping" ;;
      hooks) hooks=1 ;;
    esac
  done
  [ -z "$picker" ] || sets+=("KAV_PICKER=$picker")
  [ -z "$choose" ] || sets+=("KAV_CHOOSE=$choose")
  [ -z "$swap" ] || sets+=("KAV_TEST_SWAP=$swap")
  local set r="$RESULTS/$name" start_dir="$TREE/$start" unswap='' before="$TREE/$WAY_BACK"
  [ -z "$swap" ] || unswap=$(word "$BATS_TEST_TMPDIR/unswap")
  # The shell comes from $WAY_BACK, so that its way back goes there unless
  # kav went somewhere.
  case $KAV_SHELL in
    bash | zsh)
      [ -z "$unswap" ] || printf 'sh %s\n' "$unswap"
      printf '\\builtin cd -- %s; \\builtin cd -- %s\n' "$(word "$before")" "$(word "$start_dir")"
      for set in "${sets[@]}"; do printf 'export %s=%s\n' "${set%%=*}" "$(word "${set#*=}")"; done
      [ "$hooks" = 0 ] || [ "$KAV_SHELL" != zsh ] || printf 'chpwd_functions=(kav_test_hook)\n'
      printf 'kav%s >%s 2>%s && : >%s\n' "$words" "$(word "$r.out")" "$(word "$r.err")" "$(word "$r.ran")"
      printf 'printf %%s "$?" >%s; printf %%s "$PWD" >%s\n' "$(word "$r.status")" "$(word "$r.dir")"
      printf 'chpwd_functions=()\n'
      printf '\\builtin cd - >/dev/null 2>&1; printf %%s "$PWD" >%s\n' "$(word "$r.back")"
      for set in "${sets[@]}"; do printf 'unset %s\n' "${set%%=*}"; done
      ;;
    fish)
      [ -z "$unswap" ] || printf 'sh %s\n' "$unswap"
      printf 'cd -- %s; cd -- %s\n' "$(word "$before")" "$(word "$start_dir")"
      for set in "${sets[@]}"; do printf 'set -gx %s %s\n' "${set%%=*}" "$(word "${set#*=}")"; done
      [ "$hooks" = 0 ] || printf 'set -g kav_test_hooked 1\n'
      printf 'kav%s >%s 2>%s; and true >%s\n' "$words" "$(word "$r.out")" "$(word "$r.err")" "$(word "$r.ran")"
      printf 'printf %%s $status >%s; printf %%s $PWD >%s\n' "$(word "$r.status")" "$(word "$r.dir")"
      printf 'set -e kav_test_hooked\n'
      printf 'cd - >/dev/null 2>&1; printf %%s $PWD >%s\n' "$(word "$r.back")"
      for set in "${sets[@]}"; do printf 'set -e %s\n' "${set%%=*}"; done
      ;;
    pwsh)
      [ -z "$unswap" ] || printf '& sh %s\n' "$unswap"
      printf 'Microsoft.PowerShell.Management\\Set-Location -LiteralPath %s\n' "$(word "$before")"
      printf 'Microsoft.PowerShell.Management\\Set-Location -LiteralPath %s\n' "$(word "$start_dir")"
      for set in "${sets[@]}"; do printf '$env:%s = %s\n' "${set%%=*}" "$(word "${set#*=}")"; done
      [ "$hooks" = 0 ] || printf '$ExecutionContext.InvokeCommand.LocationChangedAction = $kav_test_hook\n'
      printf '$kav_said = @(kav%s 2>&1 && [pscustomobject]@{ kav_ran = $true })\n' "$words"
      printf 'kav_test_row %s $kav_said\n' "$(word "$r")"
      printf '$ExecutionContext.InvokeCommand.LocationChangedAction = $null\n'
      printf 'Microsoft.PowerShell.Management\\Set-Location -Path - -ErrorAction Ignore\n'
      printf '[System.IO.File]::WriteAllText(%s, (Microsoft.PowerShell.Management\\Get-Location).Path)\n' "$(word "$r.back")"
      for set in "${sets[@]}"; do printf '$env:%s = $null\n' "${set%%=*}"; done
      ;;
    nu)
      [ -z "$unswap" ] || printf '^sh %s\n' "$unswap"
      printf '%%cd %s; %%cd %s\n' "$(word "$before")" "$(word "$start_dir")"
      for set in "${sets[@]}"; do printf '$env.%s = %s\n' "${set%%=*}" "$(word "${set#*=}")"; done
      # What kav returns is its output; a redirection of it would take the
      # output of kav_choose inside it too.
      printf '"" | save --force %s\n' "$(word "$r.out")"
      printf 'let status = try { kav%s e> %s | default "" | save --force %s; "" | save --force %s; 0 } catch {|failure| $failure.exit_code? | default 99 }\n' \
        "$words" "$(word "$r.err")" "$(word "$r.out")" "$(word "$r.ran")"
      printf '$status | into string | save --force %s; $env.PWD | save --force %s\n' "$(word "$r.status")" "$(word "$r.dir")"
      printf 'try { %%cd - }; $env.PWD | save --force %s\n' "$(word "$r.back")"
      for set in "${sets[@]}"; do printf 'hide-env %s\n' "${set%%=*}"; done
      ;;
  esac
}

# script: the whole table in the shell's syntax, as a file, after a
# prelude that loads kav and sets the hooks up: each appends the
# directory it sees to $RESULTS/hooked.
script() {
  local file="$BATS_TEST_TMPDIR/rows.$KAV_SHELL" hooked="$RESULTS/hooked"
  {
    case $KAV_SHELL in
      bash | zsh)
        printf 'source %s\n' "$(word "$SHELL_DIR/kav.sh")"
        printf 'kav_test_hook() { printf "%%s\\n" "$PWD" >>%s; }\n' "$(word "$hooked")"
        ;;
      fish)
        printf 'source %s\n' "$(word "$SHELL_DIR/kav.fish")"
        printf 'function kav_test_hook --on-variable PWD; set -q kav_test_hooked; and printf "%%s\\n" $PWD >>%s; end\n' \
          "$(word "$hooked")"
        ;;
      pwsh)
        printf '. %s\n' "$(word "$SHELL_DIR/kav.ps1")"
        printf '$kav_test_hook = { param($from, $change) [System.IO.File]::AppendAllText(%s, $change.NewPath.Path + "`n") }\n' \
          "$(word "$hooked")"
        # Each row's record: the error stream's messages as the other
        # shells show them, its output, whether && went on, the status.
        cat <<'EOF'
function kav_test_row([string] $to, [object[]] $said) {
  $out = @(); $err = @()
  foreach ($item in $said) {
    if ($item -is [System.Management.Automation.ErrorRecord]) { $err += 'kav: ' + $item.Exception.Message }
    elseif ($null -ne $item.PSObject.Properties['kav_ran']) { [System.IO.File]::WriteAllText("$to.ran", '') }
    else { $out += [string] $item }
  }
  [System.IO.File]::WriteAllText("$to.status", [string] $global:LASTEXITCODE)
  [System.IO.File]::WriteAllText("$to.out", ($out -join "`n"))
  [System.IO.File]::WriteAllText("$to.err", ($err -join "`n"))
  [System.IO.File]::WriteAllText("$to.dir", (Microsoft.PowerShell.Management\Get-Location).Path)
}
EOF
        ;;
      nu) printf 'source %s\n' "$(word "$SHELL_DIR/kav.nu")" ;;
    esac
    rows
  } >"$file"
  printf '%s' "$file"
}

# run_rows: every row, in one process of the shell, with the test's own
# temporary directory and nothing on standard input.
run_rows() {
  pickers
  local file
  file=$(script)
  local -a run
  case $KAV_SHELL in
    bash) run=(bash --norc --noprofile "$file") ;;
    zsh) run=(zsh -f "$file") ;;
    fish) run=(fish --no-config "$file") ;;
    pwsh) run=("$KAV_PWSH" -NoProfile -NonInteractive -File "$file") ;;
    nu) run=("$KAV_NU" --no-config-file --no-std-lib "$file") ;;
  esac
  env TMPDIR="$KAV_TMP" "${run[@]}" </dev/null >"$BATS_TEST_TMPDIR/shell.out" 2>"$BATS_TEST_TMPDIR/shell.err" 3>&- || true
}

# check NAME STATUS START DIR OUT ERR: the row NAME, started in START,
# ended with STATUS (and && went on only after 0), in DIR (both below
# $TREE), having written OUT and ERR; the way back then led to START where
# kav went elsewhere, else to where the shell had been before.
check() {
  local name=$1 code=$2 start="$TREE/$3" expected_dir="$TREE/$4" expected_out=$5 expected_err=$6 r="$RESULTS/$1"
  [ "$3" != . ] || start=$TREE
  [ "$4" != . ] || expected_dir=$TREE
  local way_back=$start
  [ "$expected_dir" != "$start" ] || way_back="$TREE/$WAY_BACK"
  [ -e "$r.status" ] || { echo "$name did not run: $(cat "$BATS_TEST_TMPDIR/shell.err")"; return 1; }
  local status dir out err back
  status=$(cat "$r.status") dir=$(cat "$r.dir") out=$(cat "$r.out") err=$(cat "$r.err") back=$(cat "$r.back")
  [ "$status" = "$code" ] || { echo "$name: status $status, not $code; said: $err"; return 1; }
  if [ "$code" = 0 ]; then
    [ -e "$r.ran" ] || { echo "$name: what follows && did not run"; return 1; }
  else
    [ ! -e "$r.ran" ] || { echo "$name: what follows && ran after a failure"; return 1; }
  fi
  [ "$dir" = "$expected_dir" ] || { echo "$name: in $dir, not $expected_dir"; return 1; }
  [ "$out" = "$expected_out" ] || { echo "$name: wrote"; printf '%s\n' "$out" "not" "$expected_out"; return 1; }
  [ "$err" = "$expected_err" ] || { echo "$name: said"; printf '%s\n' "$err" "not" "$expected_err"; return 1; }
  [ "$back" = "$way_back" ] || { echo "$name: the way back went to $back, not $way_back"; return 1; }
}

# said_by_kav_choose WORD...: what kav_choose itself says on standard error
# for WORD..., run in $TREE, as a shell would relay it.
said_by_kav_choose() { (cd "$TREE" && "$KAV_REAL_CHOOSE" "$@" 2>&1 >/dev/null 3>&-) || true; }

# written_by_kav_choose WORD...: what kav_choose itself writes on standard
# output for WORD...
written_by_kav_choose() { "$KAV_REAL_CHOOSE" "$@"; }

# cannot_run_choose PATH REASON: what kav says of a KAV_CHOOSE of PATH that
# the system cannot run, for REASON.
cannot_run_choose() { printf "kav: cannot run KAV_CHOOSE='%s': %s" "$1" "$2"; }

# shown PATH: a relative path as kav writes it.
shown() { printf '%s' "$1"; }

@test "each row of the table holds" {
  run_rows
  check_rows
  # What a shell's hooks on a change of directory saw: the directory
  # confirmed, never the refused one (nushell's run at the prompt, and
  # bash has none).
  case $KAV_SHELL in
    zsh | fish | pwsh)
      grep -qxF "$TREE/hooked/in" "$RESULTS/hooked" || { echo "the hooks missed the directory entered"; return 1; }
      if grep -F "$TREE/sw/a/spot/d" "$RESULTS/hooked"; then echo "a hook saw the refused directory"; return 1; fi
      ;;
  esac
  nothing_left
}

# Completion: each row is the line typed, then what the shell is to offer,
# one a line, in the form it puts on the line (fish's with what an option
# does). bash is asked as readline asks, with the end of the word it
# replaces; zsh, which completes only at a terminal, has its rows in
# terminal.bats.
completion_rows() {
  case $KAV_SHELL in
    bash)
      crow 'kav mixed' mixed $'MixedCase\nMIXEDcase\n'
      crow 'kav deep mix' mix 'MIXEDcase'
      crow "kav 'a b" 'a b' "'a b'"
      crow 'kav year=20' 20 '2024'
      crow 'kav -r' -r "-- '-rf'"
      crow 'kav -- -r' -r '-rf'
      crow 'kav --d' --d '--depth'
      crow 'kav -d 1 --s' --s '--skip'
      crow 'kav zzz' zzz ''
      crow 'kav kav ins' ins 'inside'
      crow 'kav -d ' '' ''
      ;;
    fish)
      # fish sorts what it offers.
      crow 'kav mixed' $'MIXEDcase\nMixedCase'
      crow "kav 'a b" 'a b'
      crow 'kav -r' ''
      crow 'kav -- -r' '-rf'
      crow 'kav --d' $'--depth\tcandidates at most N levels down (1: only those here)'
      crow 'kav zzz' ''
      crow 'kav kav ins' 'inside'
      ;;
    pwsh)
      crow 'kav mixed' $'MixedCase\nMIXEDcase'
      crow 'kav deep mix' 'MIXEDcase'
      crow "kav 'a b" "'a b'"
      crow 'kav it' "'it''s'"$'\n'"'it’’s'"
      crow 'kav pwn' "'\$(touch pwned)'"
      crow 'kav 1e' "'1e3'"
      crow "kav '[x" "'[x]'"
      crow 'kav --' $'--depth\n--one-file-system\n--hidden\n--follow\n--first\n--skip\n--no-skip\n--help\n--version\n--startup\n--\n-- --x'
      crow 'kav -d 1 --s' '--skip'
      crow 'kav -d 1 mixed' 'MixedCase'
      crow 'kav --skip deep mixed' 'MixedCase'
      crow 'kav -- deep mix' 'MIXEDcase'
      crow 'kav --x' '-- --x'
      crow 'kav -- --x' '--x'
      # Nothing to offer keeps the word, and PowerShell's file names out.
      crow 'kav zzz' 'zzz'
      crow 'kav kav ins' 'inside'
      ;;
    nu)
      crow 'kav mixed' $'MixedCase\nMIXEDcase'
      crow 'kav deep mix' 'MIXEDcase'
      crow 'kav -d 1 mixed' 'MixedCase'
      crow 'kav --skip deep mixed' 'MixedCase'
      crow 'kav -- deep mix' 'MIXEDcase'
      crow "kav 'a b" '"a b"'
      crow 'kav it' "\"it's\""$'\n''"it’s"'
      crow 'kav pwn' '"$(touch pwned)"'
      crow 'kav slash' '"back\\slash"'
      crow 'kav 12' '"123"'
      crow "kav \"a'" '"a'"'"'b\"c"'
      crow 'ls | kav babel' '"@babel"'
      # A word that begins with a dash is nushell's own to complete, after
      # a -- too.
      crow 'kav -r' ''
      crow 'kav -- -r' ''
      crow 'kav -- r' $'-rf\n"year=2024"\ner'
      crow 'kav zzz' ''
      crow 'kav kav ins' 'inside'
      ;;
  esac
}

# The script's lines for one completion row; its expectation is checked
# afterwards, by the row's number.
crow() {
  local line=$1 replaced=$2 r="$RESULTS/complete.$((++ROW))"
  TYPED+=("$line")
  case $KAV_SHELL in
    bash)
      printf 'COMP_LINE=%s; COMP_POINT=${#COMP_LINE}; _kav_complete kav %s x\n' "$(word "$line")" "$(word "$replaced")"
      printf 'printf "%%s\\n" "${COMPREPLY[@]}" >%s\n' "$(word "$r")"
      EXPECTED+=("$3")
      ;;
    fish)
      printf 'complete -C %s >%s\n' "$(word "$line")" "$(word "$r")"
      EXPECTED+=("$2")
      ;;
    pwsh)
      printf '$line = %s\n' "$(word "$line")"
      printf '[System.IO.File]::WriteAllText(%s, (@((TabExpansion2 $line $line.Length).CompletionMatches | Microsoft.PowerShell.Core\\ForEach-Object { $_.CompletionText }) -join "`n"))\n' \
        "$(word "$r")"
      EXPECTED+=("$2")
      ;;
    nu)
      printf '%s | commandline complete | str join (char nl) | save --force %s\n' "$(word "$line")" "$(word "$r")"
      EXPECTED+=("$2")
      ;;
  esac
}

@test "completion offers the names kav would list and the options, each as the shell puts it on the line" {
  [ "$KAV_SHELL" != zsh ] || skip "zsh completes only at a terminal: terminal.bats has its rows"
  local c="$TREE/c"
  mkdir -p "$c/MixedCase" "$c/deep/er/MIXEDcase" "$c/a b" "$c/it's" "$c/it’s" "$c/\$(touch pwned)" "$c/1e3" "$c/[x]" \
    "$c/-rf" "$c/--x" "$c/year=2024" "$c/back\\slash" "$c/123" "$c/a'b\"c" "$c/pkgs/@babel" "$c/kav/inside" "$c/x/kavx"
  : >"$c/zzz.txt"
  local file="$BATS_TEST_TMPDIR/complete.$KAV_SHELL" EXPECTED=() TYPED=() ROW=0
  {
    case $KAV_SHELL in
      bash) printf 'source %s; source %s\n' "$(word "$SHELL_DIR/kav.sh")" "$(word "$SHELL_DIR/completion/kav.bash")" ;;
      fish) printf 'source %s; source %s\n' "$(word "$SHELL_DIR/kav.fish")" "$(word "$SHELL_DIR/completion/kav.fish")" ;;
      pwsh) printf '. %s\n' "$(word "$SHELL_DIR/kav.ps1")" ;;
      nu) printf 'source %s\n' "$(word "$SHELL_DIR/kav.nu")" ;;
    esac
    case $KAV_SHELL in
      pwsh) printf 'Microsoft.PowerShell.Management\\Set-Location -LiteralPath %s\n' "$(word "$c")" ;;
      nu) printf '%%cd %s\n' "$(word "$c")" ;;
      *) printf 'cd %s\n' "$(word "$c")" ;;
    esac
    completion_rows
  } >"$file"
  local -a run
  case $KAV_SHELL in
    bash) run=(bash --norc --noprofile "$file") ;;
    fish) run=(fish --no-config "$file") ;;
    pwsh) run=("$KAV_PWSH" -NoProfile -NonInteractive -File "$file") ;;
    nu) run=("$KAV_NU" --no-config-file --no-std-lib "$file") ;;
  esac
  env TMPDIR="$KAV_TMP" "${run[@]}" </dev/null >"$BATS_TEST_TMPDIR/shell.out" 2>"$BATS_TEST_TMPDIR/shell.err" 3>&- || true
  local at got
  for at in "${!EXPECTED[@]}"; do
    [ -e "$RESULTS/complete.$((at + 1))" ] || { echo "row $((at + 1)) did not run: $(cat "$BATS_TEST_TMPDIR/shell.err")"; return 1; }
    got=$(cat "$RESULTS/complete.$((at + 1))")
    [ "$got" = "${EXPECTED[at]%$'\n'}" ] || { echo "${TYPED[at]}<Tab> offered:"; printf '%s\n' "$got" "not" "${EXPECTED[at]}"; return 1; }
  done
  nothing_left
}
