#!/usr/bin/env bash
# Two simulated amplifiers attached at once, through the real program in a
# real X window under Xvfb: "Connect To Amplifier" first asks which one;
# the second is chosen and the open design pushed into it. A second run of
# the program offers the same unit again (the choice is remembered) and
# pushes into it once more. Then `tamsu-cli pull --serial` finds the design
# in the unit chosen and nothing in the other.
# Usage: smoke_units_xvfb.sh <path of tamsu-quelmor> <path of tamsu-cli> <window title>
# Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run on this machine).
set -u

program=${1:?usage: smoke_units_xvfb.sh <program> <cli> <title>}
cli=${2:?usage: smoke_units_xvfb.sh <program> <cli> <title>}
title=${3:?usage: smoke_units_xvfb.sh <program> <cli> <title>}

export SMOKE_LIB="$(cd "$(dirname "$0")" && pwd)/smoke_window.sh"
# shellcheck source=smoke_window.sh
. "$SMOKE_LIB"
smoke_needs_x "$program" "$cli"

smoke_begin "$program" "$title"

# Two amplifiers with new (erased) memories; the program's settings (the
# remembered choice) in a directory of their own.
export TAMSU_SIMULATE="Tamsu KX20 Left;Tamsu KX30 Right"
export TAMSU_SIMULATE_SERIAL="SMOKE-L;SMOKE-R"
export TAMSU_SIMULATE_STATE="$work/left.state;$work/right.state"

if [ "$("$cli" list)" != "$(printf '0\tTamsu KX20 Left\tSMOKE-L\n1\tTamsu KX30 Right\tSMOKE-R')" ]; then
  echo "FAIL: tamsu-cli list does not show the two amplifiers"
  exit 1
fi

# One run of the program: connect, choose with the keys given (on the list
# of the chooser, whose selected row is the remembered one), push, exit.
run_window() {
  SMOKE_KEYS="$1" xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
    set -u
    . "$SMOKE_LIB"
    start_program

    # Connection > Connect To Amplifier (the third menu): first the chooser.
    open_file_menu
    xdotool key Right Right Return
    chooser=$(find_window "^Choose Amplifier$")
    [ -n "$chooser" ] || fail "no chooser \"Choose Amplifier\" with two amplifiers attached"
    sleep 0.3
    # shellcheck disable=SC2086
    xdotool key $SMOKE_KEYS Return
    wait_gone "^Choose Amplifier$" || fail "the chooser stayed open"
    dialog=$(find_window "^Connect to Amplifier\.\.\.$")
    [ -n "$dialog" ] || fail "no dialog \"Connect to Amplifier...\" after choosing"
    sleep 0.3
    # The PUSH button has the focus.
    xdotool key Return
    wait_gone "^Connect to Amplifier\.\.\.$" || fail "the connection dialog stayed open"
    sleep 0.5
    if [ -n "$(xdotool search --onlyvisible --name "$SMOKE_TITLE_PATTERN" | grep -v "^$window$")" ]; then
      fail "a message box appeared after the push"
    fi

    exit_through_file_menu
  '
}

# The first run chooses the second amplifier (one row down).
run_window "Down" || exit 1
if ! "$cli" pull --serial SMOKE-R >"$work/right.pf3" 2>"$work/pull.err"; then
  echo "FAIL: the amplifier chosen holds no design after the push: $(cat "$work/pull.err")"
  exit 1
fi
if ! grep -q '<model>KX30</model>' "$work/right.pf3"; then
  echo "FAIL: the amplifier chosen does not hold the design pushed"
  exit 1
fi
if "$cli" pull --serial SMOKE-L >/dev/null 2>&1; then
  echo "FAIL: the amplifier not chosen holds a design"
  exit 1
fi
echo "window: chose the second of two amplifiers, pushed into it alone"

# The second run takes the row the chooser offers: the one chosen last.
run_window "" || exit 1
if "$cli" pull --serial SMOKE-L >/dev/null 2>&1; then
  echo "FAIL: the second run did not connect to the amplifier chosen last"
  exit 1
fi
if ! "$cli" pull --serial SMOKE-R >/dev/null 2>&1; then
  echo "FAIL: the amplifier chosen last lost its design"
  exit 1
fi
echo "PASS: the chooser connects to the amplifier chosen, and offers it again in the next run"
