#!/usr/bin/env bats
# A real install: `cmake --install` into a fresh prefix whose path holds a
# blank, then kav from that prefix finds kav_choose in its bin and the
# picker in its libexec/kav, with KAV_CHOOSE and KAV_PICKER unset and
# neither on PATH; the uninstall removes exactly
# what was installed; cpack's packages hold the same tree. Needs
# KAV_BUILD_DIR (the build tree); CTest sets it.

load shells_common

INSTALLED=(bin/kav_choose libexec/kav/kav_picker share/kav/kav.sh share/kav/kav.fish share/kav/kav.ps1 share/kav/kav.nu
  share/powershell/Modules/kav/kav.psd1 share/powershell/Modules/kav/kav.psm1 share/kav/kav_folders.txt
  share/fish/vendor_functions.d/kav.fish share/nushell/vendor/autoload/kav.nu
  share/bash-completion/completions/kav share/zsh/site-functions/_kav share/fish/vendor_completions.d/kav.fish
  share/man/man1/kav.1.gz share/man/man1/kav_picker.1.gz share/man/man1/kav_choose.1.gz
  share/doc/kav/README.md share/doc/kav/copyright share/doc/kav/changelog.gz)

setup() {
  : "${KAV_BUILD_DIR:?set KAV_BUILD_DIR to the build tree}"
  PREFIX="$BATS_TEST_TMPDIR/pre fix"
  TREE="$BATS_TEST_TMPDIR/tree"
  mkdir -p "$TREE/one/target" "$TREE/two/target"
  PATH=/usr/bin:/bin cmake --install "$KAV_BUILD_DIR" --prefix "$PREFIX" >"$BATS_TEST_TMPDIR/install.log"
}

@test "the install holds the picker, the companions, the man pages and the docs" {
  for file in "${INSTALLED[@]}"; do
    [ -f "$PREFIX/$file" ] || { echo "missing $file"; return 1; }
  done
  [ -x "$PREFIX/libexec/kav/kav_picker" ] && [ -x "$PREFIX/bin/kav_choose" ]
  # Nothing else.
  [ "$(cd "$PREFIX" && find . -type f | sort)" = "$(printf './%s\n' "${INSTALLED[@]}" | sort)" ]
}

@test "the source line loads the installed completion in bash, zsh and fish" {
  local home="$BATS_TEST_TMPDIR/home"
  mkdir -p "$home"
  [ "$(HOME=$home bash --norc -i -c "source '$PREFIX/share/kav/kav.sh'; complete -p kav" 2>/dev/null)" = \
    "complete -F _kav_complete kav" ]
  # compinit before the source line or after it.
  [ "$(HOME=$home zsh -f -i -c "autoload -Uz compinit; compinit -u -d '$home/a'; source '$PREFIX/share/kav/kav.sh'; print -r -- \$_comps[kav]" 2>/dev/null)" = _kav ]
  [ "$(HOME=$home fish --no-config -i -c "source '$PREFIX/share/kav/kav.fish'; complete -c kav" 2>/dev/null)" = \
    "complete --no-files kav -a '(__kav_complete)'" ]
}

@test "the install's last word says how man finds pages outside PATH" {
  [ "$(tail -n 1 "$BATS_TEST_TMPDIR/install.log")" = "-- $PREFIX/bin is not on PATH, so \`man kav\` will not find the pages there; add to your shell's start-up file: export MANPATH='$PREFIX/share/man:'" ]
  # With the prefix's bin on PATH, man finds the pages by itself, and the
  # install says nothing of it.
  PATH="$PREFIX/bin:/usr/bin:/bin" cmake --install "$KAV_BUILD_DIR" --prefix "$PREFIX" >"$BATS_TEST_TMPDIR/again.log"
  if grep -q MANPATH "$BATS_TEST_TMPDIR/again.log"; then cat "$BATS_TEST_TMPDIR/again.log"; return 1; fi
  PATH="$PREFIX/bin:/usr/bin:/bin" MANPATH= man -w kav | grep -qxF "$PREFIX/share/man/man1/kav.1.gz"
  MANPATH="$PREFIX/share/man:" man -w kav_picker | grep -qxF "$PREFIX/share/man/man1/kav_picker.1.gz"
}

@test "the man pages render without warnings" {
  for page in kav kav_picker kav_choose; do
    warnings=$(MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings"; return 1; }
    MANWIDTH=80 man -l "$PREFIX/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "EXIT STATUS"
  done
}

# statuses: the exit statuses given in the text on standard input, as
# "N" or "128 + N", one a line, sorted.
statuses() { grep -o '[0-9]\+' | sort -n | uniq; }

@test "kav(1), kav_choose(1) and kav -h give the same exit statuses, 130 among them" {
  local help page
  help=$("$PREFIX/bin/kav_choose" --help | sed -n '/^Exit status/,/^$/p' | statuses)
  printf '%s\n' "$help" | grep -qx 130
  for page in kav kav_choose; do
    # Each status begins a paragraph of the section.
    [ "$(MANWIDTH=200 man -l "$PREFIX/share/man/man1/$page.1.gz" 2>/dev/null |
      sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -o '^ \+[0-9]\+' | statuses)" = "$help" ] ||
      { echo "$page(1) and the help differ; the help has: $help"; return 1; }
  done
}

@test "kav(1) tells every option that kav -h does, from the one table" {
  local options page option
  # The names that begin the lines of the help's options.
  options=$("$PREFIX/bin/kav_choose" --help | sed -n '/^Options/,/^$/p' | grep -oE '^  (-[^ ,]+)(, -[^ ,]+)?' |
    tr ',' '\n' | tr -d ' ')
  [ "$(printf '%s\n' "$options" | wc -l)" -gt 8 ] || { echo "$options"; return 1; }
  page=$(MANWIDTH=200 man -l "$PREFIX/share/man/man1/kav.1.gz" 2>/dev/null | sed -n '/^OPTIONS/,/^COMPLETION/p')
  for option in $options; do
    grep -qE -- "(^|[ ,])$option([ ,=]|$)" <<<"$page" || { echo "kav(1) does not tell $option"; return 1; }
  done
}

@test "the uninstall target removes what was installed and kav's own folders, and nothing else" {
  # A build configured for this prefix, whose uninstall target is the one
  # the README gives.
  local other="$BATS_TEST_TMPDIR/other build"
  cmake -S "$BATS_TEST_DIRNAME/../.." -B "$other" -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
  mkdir -p "$PREFIX/share/man/man1" "$PREFIX/bin"
  : >"$PREFIX/bin/someone_else"
  : >"$PREFIX/share/man/man1/other.1"
  cmake --build "$other" --target uninstall >/dev/null
  [ "$(cd "$PREFIX" && find . -type f | sort)" = "$(printf '%s\n' ./bin/someone_else ./share/man/man1/other.1)" ]
  # Of the folders the install made, those that still hold a file.
  [ "$(cd "$PREFIX" && find . -type d | sort)" = "$(printf '%s\n' . ./bin ./share ./share/man ./share/man/man1)" ]
}

@test "the uninstall leaves the folders that were there before the install, empty or not" {
  local prefix="$BATS_TEST_TMPDIR/shared" folders=(share/man/man1 share/fish/vendor_functions.d libexec bin)
  local folder
  for folder in "${folders[@]}"; do mkdir -p "$prefix/$folder"; done
  local before
  before=$(cd "$prefix" && find . -type d | sort)
  cmake --install "$KAV_BUILD_DIR" --prefix "$prefix" >/dev/null
  # A second install into the same prefix keeps what the first made.
  cmake --install "$KAV_BUILD_DIR" --prefix "$prefix" >/dev/null
  cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$KAV_BUILD_DIR/kav_uninstall.cmake" >/dev/null
  [ "$(cd "$prefix" && find . | sort)" = "$before" ] || { (cd "$prefix" && find .); return 1; }
}

@test "an install made with --prefix is removed by the uninstall script given that prefix" {
  cmake -DCMAKE_INSTALL_PREFIX="$PREFIX" -P "$KAV_BUILD_DIR/kav_uninstall.cmake" >/dev/null
  # Nothing of kav is left: not a file, nor a folder the install made.
  [ -z "$(find "$PREFIX" -mindepth 1)" ] || { find "$PREFIX"; return 1; }
  # Run again, it finds nothing to remove and still succeeds.
  cmake -DCMAKE_INSTALL_PREFIX="$PREFIX" -P "$KAV_BUILD_DIR/kav_uninstall.cmake"
}

# pick_from SHELL SOURCE_LINE: kav target in SHELL with the reply 1, with
# nothing but the system's directories on PATH; prints the directory after.
pick_from() {
  printf '1\n' >"$BATS_TEST_TMPDIR/reply"
  env -u KAV_PICKER -u KAV_CHOOSE PATH=/usr/bin:/bin TMPDIR="$BATS_TEST_TMPDIR" \
    "$1" -c "$2; cd '$TREE'; kav target >/dev/null 2>&1; pwd" <"$BATS_TEST_TMPDIR/reply"
}

@test "kav from the install tree finds bin/kav_choose and libexec/kav/kav_picker in bash, zsh and fish" {
  [ "$(pick_from bash "source '$PREFIX/share/kav/kav.sh'")" = "$TREE/two/target" ]
  [ "$(pick_from zsh "source '$PREFIX/share/kav/kav.sh'")" = "$TREE/two/target" ]
  [ "$(pick_from fish "source '$PREFIX/share/kav/kav.fish'")" = "$TREE/two/target" ]
  # Through a link elsewhere (~/bin, say), kav_choose still finds the
  # picker from where it really lies.
  mkdir -p "$BATS_TEST_TMPDIR/links"
  ln -s "$PREFIX/bin/kav_choose" "$BATS_TEST_TMPDIR/links/kav_choose"
  [ "$(cd "$TREE" && printf '1\n' | env -u KAV_PICKER PATH=/usr/bin:/bin TMPDIR="$BATS_TEST_TMPDIR" \
    "$BATS_TEST_TMPDIR/links/kav_choose" target 2>/dev/null 3>&-)" = two/target ]
}

@test "kav from a source tree finds build/kav_choose and build/kav_picker" {
  local repo="$BATS_TEST_TMPDIR/repo"
  mkdir -p "$repo/shell" "$repo/build"
  cp "$PREFIX/share/kav/"* "$repo/shell/"
  cp "$PREFIX/libexec/kav/kav_picker" "$PREFIX/bin/kav_choose" "$repo/build/"
  [ "$(pick_from bash "source '$repo/shell/kav.sh'")" = "$TREE/two/target" ]
  [ "$(pick_from fish "source '$repo/shell/kav.fish'")" = "$TREE/two/target" ]
}

@test "cpack makes a .tar.gz and a .deb that hold the install, and the .deb passes lintian" {
  cpack --config "$KAV_BUILD_DIR/CPackConfig.cmake" -B "$BATS_TEST_TMPDIR/packages" >/dev/null
  local deb tgz
  deb=$(ls "$BATS_TEST_TMPDIR"/packages/kav_*.deb)
  tgz=$(ls "$BATS_TEST_TMPDIR"/packages/kav-*-linux-*.tar.gz)
  [ "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)" = "$(printf './usr/%s\n' "${INSTALLED[@]}" | sort)" ]
  [ "$(tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort)" = "$(printf '%s\n' "${INSTALLED[@]}" | sort)" ]
  [ "$(dpkg-deb -f "$deb" Package)" = kav ]
  # Each line of the long description begins with the one blank that
  # continues the field, and no more, or apt's front-ends indent it.
  [ -n "$(dpkg-deb -f "$deb" Description | tail -n +2)" ]
  [ -z "$(dpkg-deb -f "$deb" Description | tail -n +2 | grep -v '^ [^ ]')" ]
  # Checked as Debian would; lintian's note that it runs as root is not a finding.
  local findings
  findings=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true)
  [ -z "$findings" ] || { echo "$findings"; return 1; }
  lintian --fail-on error,warning "$deb" >/dev/null 2>&1
  # Stripped: no symbol table left in the executables.
  dpkg-deb -x "$deb" "$BATS_TEST_TMPDIR/root"
  for program in libexec/kav/kav_picker bin/kav_choose; do
    if readelf -S "$BATS_TEST_TMPDIR/root/usr/$program" | grep -q '\.symtab'; then
      echo "$program is not stripped"
      return 1
    fi
  done
  # Unpacked, the .deb's tree works as installed.
  [ "$(pick_from bash "source '$BATS_TEST_TMPDIR/root/usr/share/kav/kav.sh'")" = "$TREE/two/target" ]
  # Installed by dpkg, into a root of the test's own, it tells the start-up
  # lines; removed, it leaves nothing of kav.
  local root="$BATS_TEST_TMPDIR/dpkg"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/status"
  PATH="$root/usr/bin:$PATH" dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
    -i "$deb" >"$BATS_TEST_TMPDIR/dpkg.log" 2>&1
  grep -qxF "    [ -f $root/usr/share/kav/kav.sh ] && source $root/usr/share/kav/kav.sh" "$BATS_TEST_TMPDIR/dpkg.log" ||
    { cat "$BATS_TEST_TMPDIR/dpkg.log"; return 1; }
  [ -x "$root/usr/bin/kav_choose" ]
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -r kav >/dev/null 2>&1
  [ ! -e "$root/usr" ] || { find "$root/usr"; return 1; }
}

@test "kav_choose --startup gives the lines of its own install, and none elsewhere" {
  local lines
  lines=$("$PREFIX/bin/kav_choose" --startup)
  [[ "$lines" == *"    [ -f '$PREFIX/share/kav/kav.sh' ] && source '$PREFIX/share/kav/kav.sh'"* ]] || { echo "$lines"; return 1; }
  # Through a link, from where it really lies.
  ln -s "$PREFIX/bin/kav_choose" "$BATS_TEST_TMPDIR/kav_choose"
  [ "$("$BATS_TEST_TMPDIR/kav_choose" --startup)" = "$lines" ]
  run "$KAV_BUILD_DIR/kav_choose" --startup
  [ "$status" = 1 ] && [ "$output" = 'kav: this kav_choose lies in no install: the README gives the start-up lines for a checkout' ]
}

@test "with no start-up line, new fish, PowerShell and nushell find kav in the folders they read for the prefix" {
  local home="$BATS_TEST_TMPDIR/home"
  mkdir -p "$home"
  PATH=/usr/bin:/bin HOME=$home cmake --install "$KAV_BUILD_DIR" --prefix "$home/.local" >/dev/null
  local shells=(fish) SHELL_PATH=/usr/bin:/bin
  [ -z "${KAV_PWSH-}" ] || { shells+=(pwsh); SHELL_PATH+=":${KAV_PWSH%/*}"; }
  printf '1\n' >"$BATS_TEST_TMPDIR/reply"
  local shell command
  for shell in "${shells[@]}"; do
    case $shell in
      pwsh) command="Set-Location '$TREE'; kav target; (Get-Location).Path" ;;
      fish) command="cd '$TREE'; kav target 2>/dev/null; pwd" ;;
    esac
    [ "$(new_shell "$shell" "$command")" = "$TREE/two/target" ] ||
      { echo "$shell: $(cat "$BATS_TEST_TMPDIR/stderr.all")"; return 1; }
  done
  # nushell reads its autoload folders only when it is interactive; there
  # kav leaves the command kav, and no other command or alias.
  local names=""
  if [ -n "${KAV_NU-}" ]; then
    shells+=(nu)
    new_nu
    type_line "cd '$TREE'; kav target"
    wait_for_text '1: two/target' || { tmux -L "$SOCKET" kill-server; return 1; }
    type_line 1
    type_line "pwd | save '$BATS_TEST_TMPDIR/nu_pwd'"
    local where
    where=$(wait_for_file "$BATS_TEST_TMPDIR/nu_pwd") || { tmux -L "$SOCKET" kill-server; return 1; }
    names=$(nu_names) || { tmux -L "$SOCKET" kill-server; return 1; }
    tmux -L "$SOCKET" kill-server
    [ "$where" = "$TREE/two/target" ] || { echo "nu: in $where"; return 1; }
  fi
  # fish completes kav from the vendor folder too, before kav is first run.
  [ "$(HOME=$home fish -c "cd '$TREE'; complete -C 'kav on'")" = one ]
  # PowerShell's help, from the module it loads by itself, for Get-Help and
  # for kav -?.
  if [ -n "${KAV_PWSH-}" ]; then
    new_shell pwsh 'Get-Help kav | Out-String -Width 200' | grep -qF "Go to a directory below this one whose name contains WORD"
    new_shell pwsh 'kav -? | Out-String -Width 200' | grep -qF "Go to a directory below this one whose name contains WORD"
  fi
  cmake -DCMAKE_INSTALL_PREFIX="$home/.local" -P "$KAV_BUILD_DIR/kav_uninstall.cmake" >/dev/null
  for shell in "${shells[@]}"; do
    [ "$(new_shell "$shell" "echo started")" = started ] && quiet "$shell"
  done
  # A new interactive nushell, once kav is gone, says nothing of it, and
  # has all it had but kav.
  if [ -n "${KAV_NU-}" ]; then
    new_nu
    local before
    before=$(nu_names) || { tmux -L "$SOCKET" kill-server; return 1; }
    local said
    said=$(screen)
    tmux -L "$SOCKET" kill-server
    if grep -i error <<<"$said"; then return 1; fi
    [ "$(sort <<<"$names")" = "$(printf '%s\n' "$before" kav | sort)" ] || { echo "with kav: $names; without: $before"; return 1; }
  fi
}

# new_nu: a new interactive nushell in tmux, with no start-up file but
# those it makes itself, in $home.
new_nu() {
  SOCKET="kav_install_$$_$RANDOM"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 160 -y 50 \
    "env -i HOME='$home' PATH='/usr/bin:/bin' TERM=screen TMPDIR='$BATS_TEST_TMPDIR' '$KAV_NU'"
}

# nu_names: the commands and aliases of the nushell in tmux that are not
# nushell's own, one a line.
nu_names() {
  local file="$BATS_TEST_TMPDIR/nu_names.$RANDOM" names
  # After a first line, so that the file is never empty.
  type_line "[names] ++ (scope commands | where type == custom | get name) ++ (scope aliases | get name) | str join (char nl) | save '$file'"
  names=$(wait_for_file "$file") || return 1
  tail -n +2 <<<"$names"
}

@test "zsh without compinit completes kav with its older completion, and with compinit run later the newer" {
  local home="$BATS_TEST_TMPDIR/home"
  mkdir -p "$home"
  [ "$(HOME=$home zsh -f -i -c "source '$PREFIX/share/kav/kav.sh'; compctl -L kav" 2>/dev/null)" = 'compctl -Q -K _kav_compctl kav' ]
  [ "$(HOME=$home zsh -f -i -c "source '$PREFIX/share/kav/kav.sh'; autoload -Uz compinit; compinit -u -d '$home/c'; print -r -- \$_comps[kav]" 2>/dev/null)" = _kav ]
}

# startup_line LOG SHELL: the start-up line that the install in LOG gives
# for SHELL (as the install names it), without the blanks before it.
startup_line() {
  awk -v label="$2, in " 'found { sub(/^ +/, ""); print; exit } index($0, label) == 3 { found = 1 }' "$1"
}

# new_shell SHELL COMMAND: COMMAND in a new interactive SHELL, which reads
# its start-up file from $home, with nothing but the system's directories on
# PATH and standard input from $BATS_TEST_TMPDIR/reply; its standard error
# goes to $BATS_TEST_TMPDIR/stderr, without bash's word that it has no
# terminal to control. Descriptor 3, bats' own, is closed, or kav_choose
# would show the picker's pages there.
new_shell() {
  local -a run
  case $1 in
    bash) run=(bash -i -c "$2") ;;
    zsh) run=(zsh -i -c "$2") ;;
    fish) run=(fish -i -c "$2") ;;
    pwsh) run=(pwsh -NoLogo -NonInteractive -Command "$2") ;;
    nu) run=(nu --config "$home/.config/nushell/config.nu" -c "$2") ;;
  esac
  env -i HOME="$home" PATH="${SHELL_PATH:-/usr/bin:/bin}" TERM=dumb TMPDIR="$BATS_TEST_TMPDIR" "${run[@]}" \
    <"$BATS_TEST_TMPDIR/reply" 2>"$BATS_TEST_TMPDIR/stderr.all" 3>&-
  local status=$?
  grep -v -e 'cannot set terminal process group' -e 'no job control in this shell' \
    "$BATS_TEST_TMPDIR/stderr.all" >"$BATS_TEST_TMPDIR/stderr" || true
  return "$status"
}

# quiet: the last new shell wrote nothing on standard error.
quiet() {
  [ ! -s "$BATS_TEST_TMPDIR/stderr" ] || { echo "$1 wrote:"; cat "$BATS_TEST_TMPDIR/stderr"; return 1; }
}

@test "the start-up lines the install prints load kav in each shell, and after the uninstall a new shell starts quietly" {
  # A quote and a blank in the prefix, which every line must quote.
  local prefix="$BATS_TEST_TMPDIR/it's a prefix" home="$BATS_TEST_TMPDIR/home" log="$BATS_TEST_TMPDIR/quoted.log"
  PATH=/usr/bin:/bin cmake --install "$KAV_BUILD_DIR" --prefix "$prefix" >"$log"
  mkdir -p "$home/.config/fish" "$home/.config/powershell" "$home/.config/nushell"
  startup_line "$log" bash >"$home/.bashrc"
  startup_line "$log" zsh >"$home/.zshrc"
  startup_line "$log" fish >"$home/.config/fish/config.fish"
  startup_line "$log" PowerShell >"$home/.config/powershell/Microsoft.PowerShell_profile.ps1"
  startup_line "$log" nushell >"$home/.config/nushell/config.nu"
  local file
  for file in .bashrc .zshrc .config/fish/config.fish .config/powershell/Microsoft.PowerShell_profile.ps1 \
    .config/nushell/config.nu; do
    [ -s "$home/$file" ] || { echo "no line for $file"; return 1; }
  done
  # PowerShell and nushell too where they are installed (pwsh takes its
  # profile from $home, nu the config file given); the picker's pages go to
  # standard error, and each says where it is in its own way.
  local shells=(bash zsh fish) SHELL_PATH=/usr/bin:/bin
  [ -z "${KAV_PWSH-}" ] || { shells+=(pwsh); SHELL_PATH+=":${KAV_PWSH%/*}"; }
  [ -z "${KAV_NU-}" ] || { shells+=(nu); SHELL_PATH+=":${KAV_NU%/*}"; }
  printf '1\n' >"$BATS_TEST_TMPDIR/reply"
  local shell command
  for shell in "${shells[@]}"; do
    case $shell in
      pwsh) command="Set-Location '$TREE'; kav target; (Get-Location).Path" ;;
      nu) command="cd '$TREE'; kav target; pwd" ;;
      *) command="cd '$TREE'; kav target >/dev/null 2>&1; pwd" ;;
    esac
    [ "$(new_shell "$shell" "$command")" = "$TREE/two/target" ] ||
      { echo "$shell: $(cat "$BATS_TEST_TMPDIR/stderr.all")"; return 1; }
    [ "$(new_shell "$shell" "echo started")" = started ] && quiet "$shell"
  done
  cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$KAV_BUILD_DIR/kav_uninstall.cmake" >/dev/null
  [ -z "$(find "$prefix" -type f)" ]
  for shell in "${shells[@]}"; do
    [ "$(new_shell "$shell" "echo started")" = started ] || { echo "$shell did not start"; return 1; }
    quiet "$shell"
  done
}
