#!/usr/bin/env bash
# The whole job through the real program in a real X window under Xvfb, with
# the simulated amplifier: load a design file, connect, push it into the
# amplifier (its progress window shown while the push runs), all through
# the window's own menus and dialogs (mouse and keyboard via xdotool), make an edit (kept in the recovery file within a
# second), take it back with Edit > Undo and save to the amplifier (which
# leaves nothing unsaved). Then `tamsu-cli pull` on the same amplifier state
# must return the design that was pushed, exactly as `tamsu-cli push` of the
# same file leaves it: the undone edit is not in it.
# Usage: smoke_push_xvfb.sh <path of tamsu-quelmor> <path of tamsu-cli> <window title>
# Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run on this machine).
set -u

program=${1:?usage: smoke_push_xvfb.sh <program> <cli>}
cli=${2:?usage: smoke_push_xvfb.sh <program> <cli> <title>}
title=${3:?usage: smoke_push_xvfb.sh <program> <cli> <title>}

export SMOKE_LIB="$(cd "$(dirname "$0")" && pwd)/smoke_window.sh"
# shellcheck source=smoke_window.sh
. "$SMOKE_LIB"
smoke_needs_x "$program" "$cli"

smoke_begin "$program" "$title"

# The amplifier: a KX20 with a new (erased) memory.
export TAMSU_SIMULATE="Tamsu KX20 Subwoofer"
export TAMSU_SIMULATE_SERIAL="SMOKE0001"
state="$work/amplifier.state"

# The design to push: the KX20 default with the Sub crossover at 110 Hz, so
# that what comes back cannot be a default design.
design="$work/smoke-design.pf3"
"$cli" convert :/qrc_resources/tamsu-kx20-default-config-1.3.pf3 \
  | sed -e '0,/<freq>80<\/freq>/s//<freq>110<\/freq>/' >"$design"
if ! grep -q '<freq>110</freq>' "$design"; then
  echo "FAIL: could not prepare the design file"
  exit 1
fi

if TAMSU_SIMULATE_STATE="$state" "$cli" pull >/dev/null 2>&1; then
  echo "FAIL: a new amplifier already holds a design"
  exit 1
fi

export SMOKE_DESIGN="$design" SMOKE_STATE="$state"
# shellcheck disable=SC2016
xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  set -u
  export TAMSU_SIMULATE_STATE="$SMOKE_STATE"
  # The simulated bus as slow as a real one, so that the progress window can be seen.
  export TAMSU_SIMULATE_PACE=1
  . "$SMOKE_LIB"
  start_program

  # File > Load From Disk (the second item).
  open_file_menu
  xdotool key Down Down Return
  dialog=$(find_window "^Select File\.\.\.$")
  [ -n "$dialog" ] || fail "no file dialog \"Select File...\""
  sleep 0.3
  xdotool type --delay 5 "$SMOKE_DESIGN"
  xdotool key Return
  wait_gone "^Select File\.\.\.$" || fail "the file dialog stayed open"
  sleep 0.3

  # Connection > Connect To Amplifier (the third menu, first item).
  open_file_menu
  xdotool key Right Right Return
  dialog=$(find_window "^Connect to Amplifier\.\.\.$")
  [ -n "$dialog" ] || fail "no dialog \"Connect to Amplifier...\" after connecting"
  sleep 0.3
  # The PUSH button has the focus. The push into the new memory takes a few
  # seconds of simulated bus time, which the simulator takes in real time
  # here: its progress window is there while it runs, and goes.
  xdotool key Return
  progress=$(find_window "^Saving to Amplifier$")
  [ -n "$progress" ] || fail "no progress window \"Saving to Amplifier\" during the push"
  wait_gone "^Saving to Amplifier$" || fail "the progress window stayed open"
  wait_gone "^Connect to Amplifier\.\.\.$" || fail "the connection dialog stayed open"
  # Any message box now would be an error of the push.
  sleep 0.5
  if [ -n "$(xdotool search --onlyvisible --name "$SMOKE_TITLE_PATTERN" | grep -v "^$window$")" ]; then
    fail "a message box appeared after the push"
  fi

  # An edit: the stand-by time typed as 45 minutes (2700 s) on the SYSTEM
  # page; within a second the recovery file holds it.
  recovery="$XDG_DATA_HOME/tamsu-quelmor/unsaved-design.pf3"
  xdotool mousemove --window "$window" 365 348 click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 20 "45"
  xdotool key Tab
  sleep 1.8
  [ -f "$recovery" ] || fail "no recovery file after an edit"
  grep -q ">2700<" "$recovery" || fail "the recovery file does not hold the edit"
  # Edit > Undo (the second menu, first item), then File > Save To Amplifier
  # (the sixth item, after Recent Designs): the design saved is the one
  # pushed, and nothing is left unsaved.
  open_file_menu
  xdotool key Right Down Return
  sleep 0.3
  open_file_menu
  xdotool key Down Down Down Down Down Down Return
  sleep 1
  if [ -n "$(xdotool search --onlyvisible --name "$SMOKE_TITLE_PATTERN" | grep -v "^$window$")" ]; then
    fail "a message box appeared after the save"
  fi
  [ -f "$recovery" ] && fail "the recovery file stayed after the save"

  exit_through_file_menu
  echo "window: loaded, connected, pushed, edited, undid, saved and exited"
' || exit 1

if ! TAMSU_SIMULATE_STATE="$state" "$cli" pull >"$work/pulled.pf3" 2>"$work/pull.err"; then
  echo "FAIL: tamsu-cli pull after the push from the window: $(cat "$work/pull.err")"
  exit 1
fi
if ! grep -q '<model>KX20</model>' "$work/pulled.pf3" || ! grep -q '<freq>110</freq>' "$work/pulled.pf3"; then
  echo "FAIL: the pulled design is not the pushed one"
  exit 1
fi

# The same file pushed by the command-line tool into another new amplifier.
reference="$work/reference.state"
if ! TAMSU_SIMULATE_STATE="$reference" "$cli" push "$design" 2>"$work/push.err"; then
  echo "FAIL: tamsu-cli push of the same design: $(cat "$work/push.err")"
  exit 1
fi
TAMSU_SIMULATE_STATE="$reference" "$cli" pull >"$work/reference.pf3" || exit 1
if ! cmp -s "$work/pulled.pf3" "$work/reference.pf3"; then
  echo "FAIL: the window pushed another design than tamsu-cli push of the same file:"
  diff "$work/reference.pf3" "$work/pulled.pf3" | head -n 20
  exit 1
fi
echo "PASS: tamsu-cli pull returns the design the window pushed"
