#!/usr/bin/env bats
# kav.cmd under Wine's cmd, with kav_choose.exe and kav_picker.exe beside it
# as the zip has them: a fixture tree of awkward names, replies on standard
# input, and the directory the cmd session is left in, printed by cd after
# the call. Wine gives these programs no console, so the picker's pages come
# on standard error and the code page is the ANSI one, 1252.
#
# Needs KAV_WINDOWS_BUILD (the cross build tree) and a running wineserver
# for WINEPREFIX; CTest provides both.

load kav_cmd_common

@test "each awkward name is entered exactly, and nothing in it runs" {
  local i
  for i in "${!AWKWARD[@]}"; do
    local name=${AWKWARD[i]}
    run_kav $'1\n' "${NAMES[i]}"
    [ "$status" = 0 ] || { echo "$name: status $status, $err"; return 1; }
    [ "$dir" = "$(shown_path "$TREE/$name/$name")" ] || { echo "$name: in $dir"; return 1; }
    run_kav $'0\r\n' "${NAMES[i]}"
    [ "$dir" = "$(shown_path "$TREE/$name")" ] || { echo "$name: in $dir"; return 1; }
    [ -z "$(messages)" ] || { echo "$name: $(messages)"; return 1; }
    [ -z "$out" ] || { echo "$name: $out"; return 1; }
  done
}

@test "typed words are data, whatever cmd makes of their characters, and none of them runs" {
  # Each row: cmd's flags, the line in a batch file that runs kav (parsed
  # once, as a line typed at the prompt is), the reply, and the directory
  # entered below the tree, or - when none is. caller.cmd passes on its %1
  # with `call kav %1`.
  printf '@call kav %%1\r\n' >"$BIN/caller.cmd"
  local rows=(
    '|kav x^&y|0|x&y'
    '|call caller.cmd "x&y"|0|x&y'
    '|kav g(h)|0|g(h)'
    '|kav se)|0|close)'
    '|kav "a b"|0|a b'
    '|kav 100%%|0|100%pure'
    '/v:off|kav e!f|0|e!f'
    '/v:on|kav e^^!f|0|-'
    '|call kav pure^^^&echo X^^^>ran.txt|0|-'
    '|kav pure^&echo X^>ran.txt|0|-'
    '|kav a"b|0|-'
  )
  local row flags line reply expected
  for row in "${rows[@]}"; do
    IFS='|' read -r flags line reply expected <<<"$row"
    printf '%s\r\n' "$line" >"$BATS_TEST_TMPDIR/inner.cmd"
    CMD_FLAGS=$flags run_kav_line "$reply"$'\n' "call \"$(win "$BATS_TEST_TMPDIR/inner.cmd")\""
    if [ "$expected" = - ]; then
      [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$line: $status in $dir: $err"; return 1; }
      [[ "$(messages)" == *"kav: no directory below here has"* ]] || { echo "$line: $out $err"; return 1; }
    else
      [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/$expected")" ] || { echo "$line: $status in $dir: $err"; return 1; }
    fi
    [ -z "$out" ] || { echo "$line: $out"; return 1; }
    [ -z "$(find "$TREE" "$BIN" "$BATS_TEST_TMPDIR" -maxdepth 1 -name ran.txt)" ] || { echo "$line ran a word"; return 1; }
  done
}

@test "candidates come shallowest first, in any case, without dot names; the pages on standard error" {
  run_kav $'3\n' mixedcase
  [ "$status" = 0 ] || { echo "status $status: $out $err"; return 1; }
  [ "$dir" = "$(shown_path "$TREE/aa/bb/mixedcase3")" ]
  [ "$err" = $'\r\n\t0: MixedCase\r\n\t1: deep\\MIXEDcase\r\n\t2: zz\\mixedcase2\r\n\t3: aa\\bb\\mixedcase3\r\n*' ] ||
    { echo "shown: $(od -c <<<"$err")"; return 1; }
  [ -z "$out" ]
}

@test "the user's DIRCMD changes nothing" {
  for dircmd in /s /l /o:-n /b; do
    SESSION_START="set \"DIRCMD=$dircmd\""$'\r\n'
    run_kav $'3\n' mixedcase
    [ "$dir" = "$(shown_path "$TREE/aa/bb/mixedcase3")" ] || { echo "$dircmd: in $dir"; return 1; }
    [ "$err" = $'\r\n\t0: MixedCase\r\n\t1: deep\\MIXEDcase\r\n\t2: zz\\mixedcase2\r\n\t3: aa\\bb\\mixedcase3\r\n*' ] ||
      { echo "$dircmd shown: $(od -c <<<"$err")"; return 1; }
  done
}

@test "exactly one candidate is entered without asking" {
  run_kav "" single_one
  [ "$status" = 0 ]
  [ "$dir" = "$(shown_path "$TREE/single_one")" ]
  [ -z "$out$err" ]
}

@test "several words: the last in the directory's name, the earlier ones above it" {
  run_kav "" aa mixed
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/aa/bb/mixedcase3")" ] || { echo "$status in $dir: $err"; return 1; }
}

@test "a lone path is entered as cd enters it, from any start, with status 0" {
  # Each row: the word, and where it leads; ~ is USERPROFILE, here aa.
  local rows=(
    "..|$BATS_TEST_TMPDIR"
    "..\\tree\\a b\\a b|$TREE/a b/a b"
    ".\\x&y|$TREE/x&y"
    ".\\100%pure|$TREE/100%pure"
    "~|$TREE/aa"
    "$(win "$TREE/deep/MIXEDcase")|$TREE/deep/MIXEDcase"
  )
  local row word where
  for row in "${rows[@]}"; do
    IFS='|' read -r word where <<<"$row"
    SESSION_START="set \"USERPROFILE=$(win "$TREE/aa")\""$'\r\n' run_kav "" "$word"
    [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$where")" ] && [ -z "$out$err" ] ||
      { echo "$word: status $status in $dir: $err"; return 1; }
  done
}

@test "options before the words reach kav_choose.exe, after those of KAV_OPTIONS" {
  # MixedCase and the mixedcase below it: one level down, only the first.
  run_kav "" -d 1 mixedcase
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/MixedCase")" ] || { echo "-d 1: $status in $dir: $err"; return 1; }
  SESSION_START='set "KAV_OPTIONS=--skip DEEP --skip zz --skip aa"'$'\r\n'
  run_kav "" mixedcase
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/MixedCase")" ] || { echo "KAV_OPTIONS: $status in $dir: $err"; return 1; }
}

@test "no candidate, or only hidden ones: a message, status 1, directory unchanged" {
  for name in nothing_here hidden_only .hidden 'no(such)' 'no&such' 'no^such' 'no!such'; do
    run_kav "" "$name"
    [ "$status" = 1 ] || { echo "$name: status $status"; return 1; }
    [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$name: in $dir"; return 1; }
    local said="kav: no directory below here has '$name' in its name"
    # A hidden directory that would match is said so, with what finds it.
    case $name in hidden_only | .hidden) said+=$'\n'"kav: 1 hidden directory matches: kav -H $name" ;; esac
    [ "$(messages)" = "$said" ] || { echo "$name: $err"; return 1; }
  done
}

@test "directories with the hidden or the system attribute are passed over" {
  mkdir -p "$TREE/attr_hidden/attr_below" "$TREE/attr_system" "$TREE/attr_plain"
  setarch -R wine cmd /c "attrib +h $(win "$TREE/attr_hidden")" >/dev/null 2>&1
  setarch -R wine cmd /c "attrib +s $(win "$TREE/attr_system")" >/dev/null 2>&1
  run_kav "" attr_
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/attr_plain")" ] || { echo "$status in $dir: $err"; return 1; }
  # With -H they are gone into, and a miss says so without it.
  run_kav "" -H attr_b
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/attr_hidden/attr_below")" ] || { echo "-H: $status in $dir: $err"; return 1; }
  run_kav "" attr_b
  [ "$status" = 1 ] && [ "$(messages)" = "kav: no directory below here has 'attr_b' in its name"$'\n'"kav: 1 hidden directory matches: kav -H attr_b" ] ||
    { echo "attr_b: $status: $(messages)"; return 1; }
}

@test "short 8.3 names never match" {
  mkdir -p "$TREE/node_modules"
  # Wine, like Windows, gives node_modules the short name NODE~IOW.
  setarch -R wine cmd /c "dir /x /ad $(win "$TREE")" 2>/dev/null | grep -q 'NODE~IOW' || skip "no short names here"
  run_kav "" iow
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$status in $dir"; return 1; }
  # Alone, ~ is the home: after a -- it is a name like any other.
  run_kav "" -- '~'
  [ "$status" = 1 ] || { echo "~: $status in $dir"; return 1; }
}

@test "a name the code page cannot hold is left out and counted, never entered as another" {
  mkdir -p "$TREE/"$'\xd0\x94\xd0\xbe\xd0\xbc'"_cp" "$TREE/"$'\xe6\x97\xa5\xe6\x9c\xac'"_cp" "$TREE/plain_cp" \
    "$TREE/"$'\xc5\x81\xc3\xb3d\xc5\xba' "$TREE/L"$'\xc3\xb3'"dz"
  run_kav "" _cp
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/plain_cp")" ] || { echo "$status in $dir"; return 1; }
  [ "$(messages)" = "kav: left out 2 directories whose paths code page 1252 cannot hold" ] || { echo "$err"; return 1; }
  # Łódź shows as Lódz in 1252 only by best fit: it is left out, and Lódz
  # alone is entered.
  run_kav "" dz
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/L"$'\xc3\xb3'"dz")" ] || { echo "$status in $dir"; return 1; }
}

@test "a path that cmd would enter as another or cannot enter is left out and counted" {
  local long=$TREE/long
  while [ ${#long} -lt 300 ]; do long+=/abcdefghijklmnopqrstuvwxyz; done
  # Names Windows reads as another path: an absolute one that leads out of
  # the tree, a drive-relative one that names a sibling, and one that
  # names a directory below another.
  mkdir -p "$BATS_TEST_TMPDIR/outside_tree" "$TREE/$(win "$BATS_TEST_TMPDIR/outside_tree")" "$TREE/z:sib" "$TREE/sib" \
    "$TREE/zb\\sq" "$TREE/zb/sq" "$TREE/CONIN\$" "$TREE/conout\$" \
    "$TREE/resv*1" "$TREE/resv?2" "$TREE/resv<3" "$TREE/resv>4" "$TREE/resv|5" "$TREE/resv\"6" \
    "$TREE/trail." "$TREE/trail" "$TREE/blank " "$TREE/blank" "$TREE/NUL" "$TREE/com1" "$TREE/con.d" \
    "$TREE/Lpt9.x" "$long/long_end" "$TREE/sub/aux/in_aux"
  local left="kav: left out %s that cmd would enter as another or cannot enter (a name that ends in a dot or a blank, holds one of \\ / : * ? < > | \" or is a device's, or a path too long for cd)"
  # Each row: the word, how many are left out, and the directory entered
  # below the tree, or - when none is.
  local rows=(
    'trail|1|trail' 'blank|1|blank' 'sq|1|zb/sq'
    'nul|1|-' 'com1|1|-' 'con.d|1|-' 'lpt9|1|-' 'long_end|1|-' 'in_aux|1|-'
    'outside_tree|1|-' 'z:sib|1|-' 'conin|1|-' 'conout|1|-' 'resv|6|-'
  )
  local row word count entered expected
  for row in "${rows[@]}"; do
    IFS='|' read -r word count entered <<<"$row"
    expected=$(printf "$left" "$count $([ "$count" = 1 ] && echo directory || echo directories)")
    run_kav "" "$word"
    if [ "$entered" = - ]; then
      [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$word: $status in $dir: $err"; return 1; }
      expected+=$'\n'"kav: no directory below here has '$word' in its name"
    else
      [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/$entered")" ] || { echo "$word: $status in $dir: $err"; return 1; }
    fi
    [ "$(messages)" = "$expected" ] || { echo "$word: $err"; return 1; }
  done
}

@test "from a drive's root, the walk finds and enters what is below it" {
  # A drive of the test's own in its WINEPREFIX, whose root is the tree.
  local drive
  for drive in k l m n o p; do [ -e "$WINEPREFIX/dosdevices/$drive:" ] || break; done
  ln -s "$TREE" "$WINEPREFIX/dosdevices/$drive:"
  SESSION_START="cd /d ${drive^^}:\\"$'\r\n'
  run_kav "" single_one
  local first=$status in=$dir
  run_kav $'1\n' mixedcase
  rm "$WINEPREFIX/dosdevices/$drive:"
  [ "$first" = 0 ] && [ "$in" = "${drive^^}:\\single_one" ] || { echo "single_one: $first in $in"; return 1; }
  [ "$status" = 0 ] && [ "$dir" = "${drive^^}:\\deep\\MIXEDcase" ] || { echo "mixedcase: $status in $dir: $err"; return 1; }
}

@test "with delayed expansion on in the caller, a path with a ! is left out, never entered as another" {
  mkdir -p "$TREE/sub/dir!old!" "$TREE/sub/dir"
  CMD_FLAGS=/v:on run_kav "" old
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "v:on: $status in $dir"; return 1; }
  [ "$(messages)" = "kav: left out 1 directory whose path holds a ! that cmd would expand (delayed expansion is on)"$'\n'"kav: no directory below here has 'old' in its name" ] ||
    { echo "$err"; return 1; }
  # With it off, as cmd starts by default, it is entered.
  CMD_FLAGS=/v:off run_kav "" old
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/sub/dir!old!")" ] || { echo "v:off: $status in $dir"; return 1; }
  # Delayed expansion turned on by the caller's setlocal counts the same.
  SESSION_START=$'setlocal EnableDelayedExpansion\r\n' run_kav "" old
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "setlocal: $status in $dir"; return 1; }
  # A lone path is refused alike, and entered with it off.
  local bang=$TREE/sub/dir!old!
  TREE=$bang CMD_FLAGS=/v:on run_kav "" .
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$bang")" ] || { echo "v:on, a path: $status in $dir"; return 1; }
  [ "$(messages)" = "kav: cannot enter '.': its path holds a ! that cmd would expand (delayed expansion is on)" ] ||
    { echo "$err"; return 1; }
  TREE=$bang CMD_FLAGS=/v:off run_kav "" ..
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/sub")" ] || { echo "v:off, a path: $status in $dir"; return 1; }
}

@test "q, or a list that runs out, leaves the directory unchanged with status 1" {
  for replies in $'q\r\n' $'\r\n' ''; do
    run_kav "$replies" mixedcase
    [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$replies: $status in $dir"; return 1; }
  done
}

@test "help, version and usage errors" {
  run_kav "" /?
  [ "$status" = 0 ] && [[ "$out" == 'usage: kav [OPTION...] [--] [WORD...]'* ]]
  run_kav "" --version
  [ "$status" = 0 ] && [[ "$out" == "kav "[0-9]* ]]
  run direct_status -z
  [ "$status" = 2 ]
  [ "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err" | tail -n 1)" = 'kav: unknown option: -z; to look for a name with it, type: kav -- -z' ]
  run direct_status -h
  [ "$status" = 0 ]
  # What kav.cmd tells kav_choose.exe is no option of the user's.
  for option in --cmd-delayed-expansion --kav-cmd; do
    run direct_status "$option" single_one
    [ "$status" = 2 ] || { echo "$option: status $status"; return 1; }
    [ "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err" | tail -n 1)" = "kav: unknown option: $option; to look for a name with it, type: kav -- $option" ]
  done
  run direct_status single_one
  [ "$status" = 0 ]
}

@test "KAV_PICKER is honoured, and a picker that cannot be found is named" {
  mkdir -p "$BATS_TEST_TMPDIR/elsewhere"
  mv "$BIN/kav_picker.exe" "$BATS_TEST_TMPDIR/elsewhere/"
  run_kav $'0\n' mixedcase
  [ "$status" != 0 ] && [ "$dir" = "$(shown_path "$TREE")" ]
  [[ "$(messages)" == *kav_picker.exe* ]]
  SESSION_START="set \"KAV_PICKER=$(win "$BATS_TEST_TMPDIR/elsewhere/kav_picker.exe")\""$'\r\n'
  run_kav $'1\n' mixedcase
  [ "$status" = 0 ] && [ "$dir" = "$(shown_path "$TREE/deep/MIXEDcase")" ] || { echo "$status in $dir: $err"; return 1; }

  # A KAV_PICKER that names no file is said with its value and the
  # system's reason; one that is no program, with the system's reason in
  # words.
  local missing
  missing=$(win "$BATS_TEST_TMPDIR/elsewhere/no_such.exe")
  SESSION_START="set \"KAV_PICKER=$missing\""$'\r\n'
  run_kav $'1\n' mixedcase
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$status in $dir: $err"; return 1; }
  [[ "$(messages)" == "kav: cannot run KAV_PICKER='$missing': "?* ]] || { echo "$err"; return 1; }
  printf 'not a program\r\n' >"$BATS_TEST_TMPDIR/elsewhere/text.exe"
  SESSION_START="set \"KAV_PICKER=$(win "$BATS_TEST_TMPDIR/elsewhere/text.exe")\""$'\r\n'
  run_kav $'1\n' mixedcase
  [ "$status" = 1 ] && [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$status in $dir: $err"; return 1; }
  [[ "$(messages)" == "kav: cannot run $(win "$BATS_TEST_TMPDIR/elsewhere/text.exe"): "?* ]] && [[ "$(messages)" != *%1* ]] ||
    { echo "$err"; return 1; }
}
