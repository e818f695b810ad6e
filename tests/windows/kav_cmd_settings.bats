#!/usr/bin/env bats
# kav.cmd under Wine's cmd, as kav_cmd.bats runs it, with what a user may
# set wrong or type oddly: where kav_choose.exe is, TMP and TEMP, and
# empty words.
#
# Needs KAV_WINDOWS_BUILD (the cross build tree) and a running wineserver
# for WINEPREFIX; CTest provides both.

load kav_cmd_common

# Under Wine, a Unix parent sees a status modulo 256: 9009 is 49.
NOT_FOUND=$((9009 % 256))

@test "kav_choose.exe is KAV_CHOOSE, else beside kav.cmd, else in a folder of PATH, never in the current folder" {
  mkdir -p "$BATS_TEST_TMPDIR/away" "$TREE/sub"
  mv "$BIN/kav_choose.exe" "$BATS_TEST_TMPDIR/away/"
  local away
  away=$(win "$BATS_TEST_TMPDIR/away")
  # The tree holds kav_choose.exe, and PATH names it by relative paths.
  cp "$BATS_TEST_TMPDIR/away/kav_choose.exe" "$TREE/kav_choose.exe"
  cp "$BATS_TEST_TMPDIR/away/kav_choose.exe" "$TREE/sub/kav_choose.exe"
  local cannot="kav: cannot find kav_choose.exe: put it beside kav.cmd or on PATH, or set KAV_CHOOSE to its path"
  local no_file="kav: KAV_CHOOSE is set to \"%s\", which is no .exe file by its full path: set it to the full path of kav_choose.exe"
  # Each row: the line before kav.cmd, the status, and what it says (a
  # format for the value), or - when it says nothing.
  local rows=(
    "|$NOT_FOUND|$cannot"
    "set \"PATH=.;sub;%PATH%\"|$NOT_FOUND|$cannot"
    "set \"PATH=$away\\;%PATH%\"|0|-"
    "set \"KAV_CHOOSE=$away\\no_such.exe\"|$NOT_FOUND|$no_file|$away\\no_such.exe"
    "set \"KAV_CHOOSE=$away\"|$NOT_FOUND|$no_file|$away"
    "set \"KAV_CHOOSE=kav_choose.exe\"|$NOT_FOUND|$no_file|kav_choose.exe"
    # In quotes, as TMP may be; nothing in them is no setting, as for
    # KAV_PICKER and TMP.
    "set KAV_CHOOSE=\"$away\\kav_choose.exe\"|0|-"
    "set \"PATH=$away\\;%PATH%\";;set KAV_CHOOSE=\"\"|0|-"
  )
  local row start code said value
  for row in "${rows[@]}"; do
    IFS='|' read -r start code said value <<<"$row"
    status=0
    start=${start//;;/$'\r\n'}
    DIRECT_START=${start:+$start$'\r\n'} direct_status single_one || status=$?
    [ "$status" = "$code" ] || { echo "$start: status $status: $(cat "$BATS_TEST_TMPDIR/err")"; return 1; }
    if [ "$said" = - ]; then
      # 0: kav_choose.exe ran, and single_one was entered.
      [ ! -s "$BATS_TEST_TMPDIR/err" ] || { echo "$start: $(cat "$BATS_TEST_TMPDIR/err")"; return 1; }
    else
      # shellcheck disable=SC2059
      [ "$(tr -d '\r' <"$BATS_TEST_TMPDIR/err")" = "$(printf "$said" "$value")" ] || { echo "$start: $(cat "$BATS_TEST_TMPDIR/err")"; return 1; }
    fi
  done
}

@test "the picker is KAV_PICKER by its full path, in quotes or not, else beside kav_choose.exe, else in a folder of PATH; never one in the folder searched" {
  mkdir -p "$BATS_TEST_TMPDIR/elsewhere" "$TREE/sub"
  mv "$BIN/kav_picker.exe" "$BATS_TEST_TMPDIR/elsewhere/"
  # The tree holds a picker, and PATH names it by relative paths.
  cp "$BATS_TEST_TMPDIR/elsewhere/kav_picker.exe" "$TREE/kav_picker.exe"
  cp "$BATS_TEST_TMPDIR/elsewhere/kav_picker.exe" "$TREE/sub/kav_picker.exe"
  local elsewhere
  elsewhere=$(win "$BATS_TEST_TMPDIR/elsewhere")
  local cannot="kav: cannot find kav_picker.exe: put it beside kav_choose.exe or on PATH, or set KAV_PICKER to its path"
  printf '0\n' >"$BATS_TEST_TMPDIR/replies"
  # Each row: the line before kav.cmd, the status, and what is said, or -
  # when the picker asked and MixedCase was picked.
  local rows=(
    "|127|$cannot"
    "set \"PATH=.;sub;%PATH%\"|127|$cannot"
    "set \"KAV_PICKER=kav_picker.exe\"|127|kav: cannot run KAV_PICKER='kav_picker.exe': it is no full path"
    "set \"PATH=$elsewhere;%PATH%\"|0|-"
    "set \"KAV_PICKER=$elsewhere\\kav_picker.exe\"|0|-"
    "set KAV_PICKER=\"$elsewhere\\kav_picker.exe\"|0|-"
  )
  local row start code said
  for row in "${rows[@]}"; do
    IFS='|' read -r start code said <<<"$row"
    status=0
    DIRECT_START=${start:+$start$'\r\n'} DIRECT_REPLIES=$BATS_TEST_TMPDIR/replies direct_status mixedcase || status=$?
    [ "$status" = "$code" ] || { echo "$start: status $status: $(cat "$BATS_TEST_TMPDIR/err")"; return 1; }
    local shown
    shown=$(tr -d '\r' <"$BATS_TEST_TMPDIR/err" | grep '^kav: ' || true)
    if [ "$said" = - ]; then
      [[ "$(cat "$BATS_TEST_TMPDIR/err")" == *$'\t0: MixedCase\r\n'* ]] && [ -z "$shown" ] ||
        { echo "$start: $(cat "$BATS_TEST_TMPDIR/err")"; return 1; }
    else
      [ "$shown" = "$said" ] || { echo "$start: $shown"; return 1; }
    fi
  done
}

@test "an empty word is a word: kav comes to what kav_choose.exe does with the same words" {
  mkdir -p "$TREE/alpha/beta" "$TREE/alpha/gamma"
  # Each row: the words, split at |.
  local rows=('alpha||beta' 'single_one|' 'alpha||' '|single_one' '')
  local row words
  for row in "${rows[@]}"; do
    words=()
    [ -z "$row" ] || IFS='|' read -r -a words <<<"$row|"
    chooser "${words[@]}"
    local expected=$status said_expected=$said
    run_kav "" "${words[@]}"
    # Wine's call makes every other status 1.
    [ "$status" = "$([ "$expected" = 0 ] && echo 0 || echo 1)" ] || { echo "$row: $status, kav_choose.exe $expected: $err"; return 1; }
    [ "$(messages)" = "$said_expected" ] || { echo "$row: $(messages), kav_choose.exe: $said_expected"; return 1; }
    if [ "$expected" = 0 ]; then
      [ "$dir" = "$(win "$TREE")\\$(tr -d '\r\n' <"$BATS_TEST_TMPDIR/chooser_out")" ] || { echo "$row: in $dir"; return 1; }
    else
      [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$row: in $dir"; return 1; }
    fi
  done
}

@test "TMP, else TEMP: a folder that is there, by its full path, in quotes or not; else said, status 1, and nothing made" {
  mkdir -p "$BATS_TEST_TMPDIR/bang!temp" "$TREE/sub"
  local temp bang
  temp=$(win "$KAV_TEMP")
  bang=$(win "$BATS_TEST_TMPDIR/bang!temp")
  local no_folder="kav: %s is set to \"%s\", which is no folder: set %s to a folder you can write"
  local relative="kav: %s is set to \"%s\", which is no full path: set %s to a folder's full path"
  local bang_on="kav: %s is set to \"%s\", which holds a ! that cmd would expand (delayed expansion is on): set %s to a folder without one"
  # Each row: the lines that set TMP and TEMP (split at ;;), the status,
  # and what is said (a format for the variable and its value), or -
  # when single_one is entered.
  local rows=(
    "set \"TMP=$temp\\no\\such\"|1|$no_folder|TMP|$temp\\no\\such"
    "set \"TMP=sub\"|1|$relative|TMP|sub"
    "set \"TMP=\\sub\"|1|$relative|TMP|\\sub"
    "set \"TMP=Z:sub\"|1|$relative|TMP|Z:sub"
    "set TMP=\"$temp\"|0|-"
    "set TMP=\"$temp\\\"|0|-"
    "set \"TMP=\"|0|-"
    "set \"TMP=\";;set \"TEMP=sub\"|1|$relative|TEMP|sub"
    "set \"TMP=\";;set \"TEMP=\"|1|kav: neither TMP nor TEMP is set: set TMP to the full path of a folder you can write"
    "set \"TMP=$bang\"|0|-"
    "set \"TMP=$bang\";;setlocal EnableDelayedExpansion|1|$bang_on|TMP|$bang"
  )
  local row lines code said name value
  for row in "${rows[@]}"; do
    IFS='|' read -r lines code said name value <<<"$row"
    SESSION_START="${lines//;;/$'\r\n'}"$'\r\n' run_kav "" single_one
    [ "$status" = "$code" ] || { echo "$lines: status $status: $err"; return 1; }
    if [ "$said" = - ]; then
      [ "$dir" = "$(shown_path "$TREE/single_one")" ] && [ -z "$err" ] || { echo "$lines: in $dir: $err"; return 1; }
    else
      [ "$dir" = "$(shown_path "$TREE")" ] || { echo "$lines: in $dir"; return 1; }
      # shellcheck disable=SC2059
      [ "$(messages)" = "$(printf "$said" "$name" "$value" "$name")" ] || { echo "$lines: $err"; return 1; }
    fi
    # Nothing made, nothing left: no folder, no file of kav's.
    [ ! -e "$BATS_TEST_TMPDIR/temp/no" ] && [ -z "$(find "$TREE/sub" "$BATS_TEST_TMPDIR/bang!temp" -mindepth 1)" ] ||
      { echo "$lines left: $(find "$BATS_TEST_TMPDIR" -name 'kav*' -o -name '.kav*' -o -name no)"; return 1; }
    [ -z "$(find "$TREE" -name 'kav_*')" ] || { echo "$lines left: $(find "$TREE" -name 'kav_*')"; return 1; }
  done
}

@test "kav_choose.exe makes its folder where TMP, else TEMP, says, as kav.cmd takes them, never in the tree" {
  mkdir -p "$TREE/sub" "$TREE/deep/mixedcase"
  local temp
  temp=$(win "$KAV_TEMP")
  # Each row: the line that sets TMP, the status, and what is said, or -
  # when the picker asked.
  local rows=(
    "set \"TMP=sub\"|1|kav: TMP is set to \"sub\", which is no full path: set TMP to a folder's full path"
    "set TMP=\"$temp\"|0|-"
    "set \"TMP=$temp\\no\\such\"|1|kav: cannot make a temporary folder in $temp\\no\\such: "
  )
  local row line code said
  for row in "${rows[@]}"; do
    IFS='|' read -r line code said <<<"$row"
    CHOOSER_START=$line$'\r\n' CHOOSER_REPLIES=$'0\n' chooser mixedcase
    [ "$status" = "$code" ] || { echo "$line: status $status: $(cat "$BATS_TEST_TMPDIR/chooser_err")"; return 1; }
    if [ "$said" = - ]; then
      [ "$(cat "$BATS_TEST_TMPDIR/chooser_out")" = MixedCase ] || { echo "$line: $(cat "$BATS_TEST_TMPDIR/chooser_out")"; return 1; }
    else
      # A message that ends in ": " goes on with the system's reason.
      local shown
      shown=$(tr -d '\r' <"$BATS_TEST_TMPDIR/chooser_err" | grep '^kav: ' || true)
      if [[ $said == *": " ]]; then
        [[ $shown == "$said"?* ]] || { echo "$line: $shown"; return 1; }
      else
        [ "$shown" = "$said" ] || { echo "$line: $shown"; return 1; }
      fi
    fi
    [ ! -e "$KAV_TEMP/no" ] && [ -z "$(find "$TREE/sub" -mindepth 1)" ] || { echo "$line: made $(find "$KAV_TEMP" "$TREE/sub")"; return 1; }
  done
}
