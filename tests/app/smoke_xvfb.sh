#!/usr/bin/env bash
# Starts the real program in a real X window under Xvfb, waits for its window
# (titled with the program's name and version) to be mapped, checks its size
# and ends the program.
# Usage: smoke_xvfb.sh <path of tamsu-quelmor> <window title>
# Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run on this machine).
set -u

program=${1:?usage: smoke_xvfb.sh <program> <title>}
title=${2:?usage: smoke_xvfb.sh <program> <title>}

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed, so there is no X server to start the program in"
  exit 77
fi
if ! command -v xdotool >/dev/null 2>&1; then
  echo "FAIL: xdotool is needed to find the window"
  exit 1
fi
if [ ! -x "$program" ]; then
  echo "FAIL: no program at $program"
  exit 1
fi

export SMOKE_PROGRAM="$program" SMOKE_TITLE="$title"
# The title as a whole-name pattern for xdotool, its dots taken literally.
SMOKE_TITLE_PATTERN="^$(printf '%s' "$title" | sed 's/[.]/\\./g')\$"
export SMOKE_TITLE_PATTERN
# shellcheck disable=SC2016
exec xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  set -u
  # A real X window, whatever the calling environment chose for the tests.
  export QT_QPA_PLATFORM=xcb
  "$SMOKE_PROGRAM" &
  pid=$!
  # The title is matched as a whole: xdotool matches case-insensitive
  # substrings, and Qt has helper windows with similar names.
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "$SMOKE_TITLE_PATTERN" | head -n 1)
  if [ -z "$window" ]; then
    echo "FAIL: no visible window \"$SMOKE_TITLE\" within 30 s"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program ended on its own"
    exit 1
  fi
  geometry=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: //p")
  echo "found window $window \"$(xdotool getwindowname "$window")\", $geometry"
  status=0
  if [ "$geometry" != "1033x737" ]; then
    echo "FAIL: window is $geometry, expected 1033x737"
    status=1
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null
  exit $status
'
