#!/usr/bin/env bash
# Auto EQ through the real program in a real X window under Xvfb: import a
# target and a measured curve for the Subwoofer, File > Auto EQ..., Fit, Apply,
# then File > Save To Disk. The saved design must be the one `tamsu-cli
# autoeq` writes for the same curves: the window and the command line run one
# workflow. Also: Auto EQ before any import names the curve to import first.
# Usage: smoke_autoeq_xvfb.sh <path of tamsu-quelmor> <path of tamsu-cli> <window title> <samples folder>
# Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run on this machine).
set -u

program=${1:?usage: smoke_autoeq_xvfb.sh <program> <cli> <title> <samples>}
cli=${2:?usage: smoke_autoeq_xvfb.sh <program> <cli> <title> <samples>}
title=${3:?usage: smoke_autoeq_xvfb.sh <program> <cli> <title> <samples>}
samples=${4:?usage: smoke_autoeq_xvfb.sh <program> <cli> <title> <samples>}

export SMOKE_LIB="$(cd "$(dirname "$0")" && pwd)/smoke_window.sh"
# shellcheck source=smoke_window.sh
. "$SMOKE_LIB"
smoke_needs_x "$program" "$cli"

smoke_begin "$program" "$title"
export SMOKE_SAVED="$work/window.pf3"
export SMOKE_TARGET="$samples/sub-target.txt" SMOKE_MEASURED="$samples/sub-measured.txt"
# No amplifier: the window works on its design alone.
unset TAMSU_SIMULATE TAMSU_SIMULATE_STATE TAMSU_SIMULATE_SERIAL
# shellcheck disable=SC2016
xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  set -u
  . "$SMOKE_LIB"
  # No window manager: the menu bar starts at the window'"'"'s top left corner.
  # The enabled File items: New, Load, Recent Designs, Save, Import Curve,
  # Import Filters, Export Filters, Auto EQ, ...
  file_item() {
    xdotool mousemove --window "$window" 15 10 click 1
    sleep 0.5
    for _ in $(seq 1 "$1"); do xdotool key Down; done
    xdotool key Return
  }
  import_curve() {
    file_item 5
    dialog=$(find_window "^Import Curve\.\.\.$")
    [ -n "$dialog" ] || fail "no dialog \"Import Curve...\""
    xdotool mousemove --window "$dialog" 300 60 click 1
    xdotool key ctrl+a
    xdotool type --delay 2 "$1"
    xdotool key Tab Tab
    [ "$2" -eq 1 ] && xdotool key Down
    xdotool key Return
    wait_gone "^Import Curve\.\.\.$" || fail "the import dialog stayed open"
    sleep 0.3
  }

  start_program

  # Before any import the entry says what to import first, in the message box.
  file_item 8
  sleep 0.5
  box=$(xdotool search --onlyvisible --name "$SMOKE_TITLE_PATTERN" | grep -v "^$window$" | head -n 1)
  [ -n "$box" ] || fail "Auto EQ without curves showed no message"
  [ -z "$(xdotool search --onlyvisible --name "^Auto EQ$" 2>/dev/null)" ] || fail "Auto EQ opened without curves"
  xdotool key Return
  sleep 0.3

  import_curve "$SMOKE_TARGET" 0
  import_curve "$SMOKE_MEASURED" 1

  file_item 8
  dialog=$(find_window "^Auto EQ$")
  [ -n "$dialog" ] || fail "no dialog \"Auto EQ\""
  sleep 0.3
  xdotool key alt+f
  # The fit runs beside the window; the dialog answers meanwhile.
  sleep 4
  xdotool key alt+a
  wait_gone "^Auto EQ$" || fail "Apply did not close the Auto EQ dialog"
  sleep 0.3

  file_item 4
  dialog=$(find_window "^Save As\.\.\.$")
  [ -n "$dialog" ] || fail "no file dialog \"Save As...\""
  sleep 0.3
  xdotool type --delay 5 "$SMOKE_SAVED"
  xdotool key Return
  wait_gone "^Save As\.\.\.$" || fail "the save dialog stayed open"
  sleep 0.3
  kill "$pid"
  wait "$pid" 2>/dev/null
  echo "window: imported, fitted, applied and saved"
' || exit 1

[ -s "$work/window.pf3" ] || { echo "FAIL: the window saved no design"; exit 1; }
if ! "$cli" autoeq :/qrc_resources/tamsu-unassigned-default-config-1.3.pf3 --bank SUEQ \
    --measured "$samples/sub-measured.txt" --target "$samples/sub-target.txt" -o "$work/cli.pf3" >"$work/cli.out"; then
  echo "FAIL: tamsu-cli autoeq on the same curves"
  exit 1
fi
if ! cmp -s "$work/window.pf3" "$work/cli.pf3"; then
  echo "FAIL: the window applied other stages than tamsu-cli autoeq of the same curves:"
  diff "$work/cli.pf3" "$work/window.pf3" | head -n 20
  exit 1
fi
echo "PASS: the window's Auto EQ saved the design tamsu-cli autoeq writes ($(tail -n 1 "$work/cli.out"))"
