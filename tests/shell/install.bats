#!/usr/bin/env bats
# A real install: `cmake --install` into a fresh prefix, then kav from that
# prefix finds its picker beside itself, with KAV_PICKER unset and no
# kav_picker on PATH. Needs KAV_BUILD_DIR (the build tree); CTest sets it.

setup() {
  : "${KAV_BUILD_DIR:?set KAV_BUILD_DIR to the build tree}"
  PREFIX="$BATS_TEST_TMPDIR/prefix"
  TREE="$BATS_TEST_TMPDIR/tree"
  mkdir -p "$TREE/one/target" "$TREE/two/target"
  cmake --install "$KAV_BUILD_DIR" --prefix "$PREFIX" >/dev/null
}

@test "the install holds the picker, the companions and the man pages" {
  for file in bin/kav_picker share/kav/kav.sh share/kav/kav.fish share/kav/kav_choose.sh \
      share/man/man1/kav.1 share/man/man1/kav_picker.1; do
    [ -f "$PREFIX/$file" ] || { echo "missing $file"; return 1; }
  done
  [ -x "$PREFIX/bin/kav_picker" ] && [ -x "$PREFIX/share/kav/kav_choose.sh" ]
}

@test "the man pages render without warnings" {
  for page in kav kav_picker; do
    warnings=$(MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man1/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings"; return 1; }
    MANWIDTH=80 man -l "$PREFIX/share/man/man1/$page.1" 2>/dev/null | grep -q "EXIT STATUS"
  done
}

# pick_from SHELL SOURCE_LINE: kav target in SHELL with the reply 1, with
# nothing but the system's directories on PATH; prints the directory after.
pick_from() {
  printf '1\n' >"$BATS_TEST_TMPDIR/reply"
  env -u KAV_PICKER PATH=/usr/bin:/bin TMPDIR="$BATS_TEST_TMPDIR" \
    "$1" -c "$2; cd '$TREE'; kav target >/dev/null 2>&1; pwd" <"$BATS_TEST_TMPDIR/reply"
}

@test "kav from the install tree finds bin/kav_picker in bash, zsh and fish" {
  [ "$(pick_from bash "source '$PREFIX/share/kav/kav.sh'")" = "$TREE/two/target" ]
  [ "$(pick_from zsh "source '$PREFIX/share/kav/kav.sh'")" = "$TREE/two/target" ]
  [ "$(pick_from fish "source '$PREFIX/share/kav/kav.fish'")" = "$TREE/two/target" ]
}

@test "kav from a source tree finds build/kav_picker" {
  local repo="$BATS_TEST_TMPDIR/repo"
  mkdir -p "$repo/shell" "$repo/build"
  cp "$PREFIX/share/kav/"* "$repo/shell/"
  cp "$PREFIX/bin/kav_picker" "$repo/build/"
  [ "$(pick_from bash "source '$repo/shell/kav.sh'")" = "$TREE/two/target" ]
  [ "$(pick_from fish "source '$repo/shell/kav.fish'")" = "$TREE/two/target" ]
}

@test "cpack makes a .tar.gz and a .deb that hold the install" {
  cpack --config "$KAV_BUILD_DIR/CPackConfig.cmake" -B "$BATS_TEST_TMPDIR/packages" >/dev/null
  local deb tgz
  deb=$(ls "$BATS_TEST_TMPDIR"/packages/kav_*.deb)
  tgz=$(ls "$BATS_TEST_TMPDIR"/packages/kav-*-linux-*.tar.gz)
  local listing
  listing=$(dpkg-deb -c "$deb")
  for file in usr/bin/kav_picker usr/share/kav/kav.sh usr/share/kav/kav.fish usr/share/kav/kav_choose.sh \
      usr/share/man/man1/kav.1 usr/share/man/man1/kav_picker.1; do
    [[ "$listing" == *"./$file"* ]] || { echo "deb lacks $file"; return 1; }
  done
  [ "$(dpkg-deb -f "$deb" Package)" = kav ]
  tar -tzf "$tgz" | grep -q '/bin/kav_picker$'
  # Unpacked, the .deb's tree works as installed.
  dpkg-deb -x "$deb" "$BATS_TEST_TMPDIR/root"
  [ "$(pick_from bash "source '$BATS_TEST_TMPDIR/root/usr/share/kav/kav.sh'")" = "$TREE/two/target" ]
}
