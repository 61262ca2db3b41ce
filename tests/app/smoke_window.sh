# shellcheck shell=bash
# What the window smoke tests share, sourced inside their X session once the
# program runs as $pid and (for the menus) its window is $window.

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
