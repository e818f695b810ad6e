#!/usr/bin/env bats
# The Windows zip, as a user gets it: cpack makes it from the cross build;
# unpacked into a folder that goes on PATH, it gives a working kav in cmd.
# Needs KAV_WINDOWS_BUILD (the cross build tree) and a running wineserver;
# CTest provides both. Wine leaves the console's code page to the ANSI one,
# 1252, which the names here fit.

setup() {
  : "${KAV_WINDOWS_BUILD:?set KAV_WINDOWS_BUILD to the cross build tree}"
  cpack --config "$KAV_WINDOWS_BUILD/CPackConfig.cmake" -B "$BATS_TEST_TMPDIR/out" >/dev/null
  ZIP=$(ls "$BATS_TEST_TMPDIR"/out/kav-*-windows-x86_64.zip)
  mkdir -p "$BATS_TEST_TMPDIR/unpacked" "$BATS_TEST_TMPDIR/tree/one/target" "$BATS_TEST_TMPDIR/tree/two/target" \
    "$BATS_TEST_TMPDIR/temp"
  (cd "$BATS_TEST_TMPDIR/unpacked" && cmake -E tar xf "$ZIP")
  FOLDER=$(ls -d "$BATS_TEST_TMPDIR"/unpacked/kav-*)
}

win() { printf 'Z:%s' "${1//\//\\}"; }

# FILE ends every line in CR LF, the last line too, and holds no other CR:
# cmd's goto and call to a label misread a batch file with bare LF ends.
crlf_throughout() {
  [ -s "$1" ] || { echo "$1 is empty"; return 1; }
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || { echo "$1 does not end in CR LF"; return 1; }
  LC_ALL=C awk '{ if (substr($0, length($0)) != "\r" || index(substr($0, 1, length($0) - 1), "\r")) { print FILENAME ": line " NR " is not ended by CR LF"; bad = 1 } }
    END { exit bad }' "$1"
}

@test "the zip holds kav_choose.exe, the picker, kav.cmd, kav.ps1 and PowerShell's module, the Windows README and the licence, and nothing else" {
  local files=(kav_choose.exe kav_picker.exe kav.cmd kav.ps1 Modules/kav/kav.psd1 Modules/kav/kav.psm1 README.txt LICENSE)
  [ "$(cd "$FOLDER" && find . -type f | sort)" = "$(printf './%s\n' "${files[@]}" | sort)" ] ||
    { ls -R "$BATS_TEST_TMPDIR/unpacked"; return 1; }
}

@test "kav.cmd and the README come with CR LF line ends" {
  crlf_throughout "$FOLDER/kav.cmd"
  crlf_throughout "$FOLDER/README.txt"
  # It is the README for Windows, not the one for Linux.
  grep -q '^kav for Windows' "$FOLDER/README.txt"
}

@test "the executables are stripped and statically linked" {
  for program in kav_choose.exe kav_picker.exe; do
    if x86_64-w64-mingw32-objdump -h "$FOLDER/$program" | grep -q '\.debug'; then
      echo "$program keeps debug sections"
      return 1
    fi
    # No MinGW runtime DLL is needed beside it.
    if x86_64-w64-mingw32-objdump -p "$FOLDER/$program" | grep -iqE 'DLL Name: (libstdc|libgcc|libwinpthread)'; then
      echo "$program needs a MinGW DLL"
      return 1
    fi
  done
}

@test "unpacked into a folder on PATH, kav works in cmd" {
  # Windows takes the temporary folder from TMP before TEMP.
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\nset "PATH=%s;%%PATH%%"\r\ncall kav target\r\ncd\r\n' \
    "$(win "$BATS_TEST_TMPDIR/temp")" "$(win "$BATS_TEST_TMPDIR/temp")" "$(win "$FOLDER")" >"$BATS_TEST_TMPDIR/session.cmd"
  result=$(cd "$BATS_TEST_TMPDIR/tree" && printf '1\r\n' | setarch -R wine cmd /c "$(win "$BATS_TEST_TMPDIR/session.cmd")")
  local where
  where=$(printf '%s' "$result" | tail -n 1 | tr -d '\r')
  [ "$where" = "$(win "$BATS_TEST_TMPDIR/tree/two/target")" ] || { echo "$result"; return 1; }
  # kav's folder is gone (Wine's cmd leaves a CMD*.tmp of its own there).
  [ -z "$(find "$BATS_TEST_TMPDIR/temp" -name '.kav.*')" ]
}
