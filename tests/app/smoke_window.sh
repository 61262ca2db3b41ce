# shellcheck shell=bash
# What the window smoke tests share. smoke_needs_x is for the script itself;
# the rest is sourced again inside its X session, once the program runs as
# $pid and (for the menus) its window is $window.

# Leaves with 77 (skipped) without xvfb-run, with 1 without xdotool or when
# one of the programs named is not there.
smoke_needs_x() {
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed, so there is no X server to start the program in"
    exit 77
  fi
  if ! command -v xdotool >/dev/null 2>&1; then
    echo "FAIL: xdotool is needed to drive the window"
    exit 1
  fi
  for tool in "$@"; do
    if [ ! -x "$tool" ]; then
      echo "FAIL: no program at $tool"
      exit 1
    fi
  done
}

fail() {
  echo "FAIL: $1"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
}

# Titles are matched as a whole: xdotool matches case-insensitive
# substrings, and Qt has helper windows with similar names.
find_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

wait_gone() {
  for _ in $(seq 1 100); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# There is no window manager: the window sits at the top left and the menu
# bar starts at its top left corner. A click opens "File"; arrow keys move
# through its items (disabled ones are skipped) and to the next menus.
open_file_menu() {
  xdotool mousemove --window "$window" 15 10 click 1
  sleep 0.5
}

# File > Exit (the last item): the program must end, with status 0.
exit_through_file_menu() {
  open_file_menu
  xdotool key Up Return
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after File > Exit"
  wait "$pid"
  local status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status"; exit 1; }
}
