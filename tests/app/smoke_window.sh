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

# Outside the X session, once the script's own arguments are read: a work
# folder ($work, removed at exit) holding the program's data and settings
# folders (a recovery file or a remembered choice left by another run would
# change the menus), and for the X session the program, its title, the title
# as a whole-name pattern for xdotool (dots taken literally) and the leak
# suppressions that an AddressSanitizer build needs for a real X session.
smoke_begin() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export XDG_DATA_HOME="$work/data"
  export XDG_CONFIG_HOME="$work/config"
  SMOKE_PROGRAM="$1"
  SMOKE_TITLE="$2"
  SMOKE_TITLE_PATTERN="^$(printf '%s' "$2" | sed 's/[.]/\\./g')\$"
  SMOKE_LSAN="suppressions=$(cd "$(dirname "$SMOKE_LIB")" && pwd)/lsan-x11-session.supp"
  export SMOKE_PROGRAM SMOKE_TITLE SMOKE_TITLE_PATTERN SMOKE_LSAN
}

# Inside the X session: the program in a real X window with the toolkit's own
# dialogs, started as $pid; its window found as $window.
start_program() {
  export QT_QPA_PLATFORM=xcb
  export QT_QPA_PLATFORMTHEME=
  # The window draws without OpenGL; left on, the X server's software GL
  # driver is loaded and unloaded again, and a sanitizer build reports what
  # that driver leaves behind.
  export QT_XCB_GL_INTEGRATION=none
  LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}$SMOKE_LSAN" "$SMOKE_PROGRAM" &
  pid=$!
  window=$(find_window "$SMOKE_TITLE_PATTERN")
  [ -n "$window" ] || fail "no visible window \"$SMOKE_TITLE\""
  sleep 0.5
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
