#!/usr/bin/env bats
# kav.cmd typed at in Wine's console, on a terminal of tmux's, as a person
# would: Ctrl-D and Enter at the picker's prompt leave like q. (Ctrl-Z,
# the console's own end of input, cannot be typed there: the terminal
# stops Wine at it.)
#
# Needs KAV_WINDOWS_BUILD (the cross build tree), a running wineserver for
# WINEPREFIX, and tmux; CTest provides the first two.

load kav_cmd_common

teardown() { tmux -L "$SOCKET" kill-server 2>/dev/null || true; }

# in_console KEY: `kav leaf` in cmd in tmux; once the first page stands,
# KEY (a tmux key name) and Enter; then the status and the directory that
# the session wrote once kav returned.
in_console() {
  local i
  for i in $(seq -w 0 14); do mkdir -p "$TREE/leaves/leaf$i"; done
  local result="$BATS_TEST_TMPDIR/result"
  printf '@echo off\r\nset "TEMP=%s"\r\nset "TMP=%s"\r\nset "PATH=%s;%%PATH%%"\r\ncall kav leaf\r\n>"%s" echo %%errorlevel%%\r\n>>"%s" cd\r\n' \
    "$(win "$KAV_TEMP")" "$(win "$KAV_TEMP")" "$(win "$BIN")" "$(win "$result")" "$(win "$result")" \
    >"$BATS_TEST_TMPDIR/session.cmd"
  SOCKET="kav_test_$$_${BATS_TEST_NUMBER}_$RANDOM"
  local command
  printf -v command '%q ' env WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="${WINEDLLOVERRIDES-}" \
    setarch -R wine cmd /c "$(win "$BATS_TEST_TMPDIR/session.cmd")"
  # The pane stays once cmd has ended, to be read; the server holds none of
  # bats' descriptors, which it would wait for.
  (cd "$TREE" && tmux -L "$SOCKET" -f /dev/null new-session -d -x 120 -y 40 "$command; sleep 60") \
    </dev/null >/dev/null 2>&1 3>&-
  local _
  for _ in $(seq 400); do
    tmux -L "$SOCKET" capture-pane -p | grep -qF '9: leaves\leaf09' && break
    sleep 0.05
  done
  tmux -L "$SOCKET" capture-pane -p | grep -qF '9: leaves\leaf09' || { echo "no page"; tmux -L "$SOCKET" capture-pane -p; return 1; }
  tmux -L "$SOCKET" send-keys "$1"
  tmux -L "$SOCKET" send-keys Enter
  for _ in $(seq 400); do
    [ -n "$(sed -n 2p "$result" 2>/dev/null)" ] && break
    sleep 0.05
  done
  tr -d '\r' <"$result"
  tmux -L "$SOCKET" capture-pane -p | grep -F 'leaf10' || true
  tmux -L "$SOCKET" kill-server
}

@test "Ctrl-D and Enter at the picker's prompt in Wine's console stay here with 1, and show no further page" {
  run in_console C-d
  [ "$output" = "1"$'\n'"$(win "$TREE")" ] || { echo "$output"; return 1; }
  no_kav_folder_left
}
