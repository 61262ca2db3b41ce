#!/usr/bin/env bash
# Filters in and out through the real program in a real X window under Xvfb:
# File > Import Filters... with a filter-settings export, Apply, File > Save
# To Disk, File > Export Filters..., File > Exit, all through the window's own
# menus and dialogs (mouse and keyboard via xdotool). Then the saved design's
# bank and the exported text must be what `tamsu-cli filters import` and
# `tamsu-cli filters export` make of the same file.
# Usage: smoke_filters_xvfb.sh <path of tamsu-quelmor> <path of tamsu-cli> <window title> <filter file>
# Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run on this machine).
set -u

program=${1:?usage: smoke_filters_xvfb.sh <program> <cli> <title> <filters>}
cli=${2:?usage: smoke_filters_xvfb.sh <program> <cli> <title> <filters>}
title=${3:?usage: smoke_filters_xvfb.sh <program> <cli> <title> <filters>}
filters=${4:?usage: smoke_filters_xvfb.sh <program> <cli> <title> <filters>}

export SMOKE_LIB="$(cd "$(dirname "$0")" && pwd)/smoke_window.sh"
# shellcheck source=smoke_window.sh
. "$SMOKE_LIB"
smoke_needs_x "$program" "$cli"

smoke_begin "$program" "$title"
unset TAMSU_SIMULATE TAMSU_SIMULATE_SERIAL TAMSU_SIMULATE_STATE

export SMOKE_FILTERS="$filters"
export SMOKE_SAVED="$work/window.pf3" SMOKE_EXPORTED="$work/window-export.txt"
# shellcheck disable=SC2016
xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  set -u
  . "$SMOKE_LIB"
  # Types a path into the file dialog that has the focus and confirms it.
  answer_file_dialog() {
    dialog=$(find_window "$1")
    [ -n "$dialog" ] || fail "no file dialog \"$1\""
    sleep 0.3
    xdotool type --delay 5 "$2"
    xdotool key Return
    wait_gone "$1" || fail "the file dialog \"$1\" stayed open"
    sleep 0.3
  }

  start_program

  # File > Import Filters... (sixth from the bottom: Exit, Revert, Factory,
  # Auto EQ, Export Filters, Import Filters; Recover Unsaved Design is
  # disabled and skipped).
  open_file_menu
  xdotool key Up Up Up Up Up Up Return
  dialog=$(find_window "^Import Filters$")
  [ -n "$dialog" ] || fail "no dialog \"Import Filters\""
  sleep 0.3
  # The file field has the focus; leaving it plans the import and shows the report.
  xdotool type --delay 5 "$SMOKE_FILTERS"
  xdotool key Tab
  sleep 0.5
  xdotool key alt+a
  wait_gone "^Import Filters$" || fail "Apply did not close the import dialog"
  sleep 0.3
  if [ -n "$(xdotool search --onlyvisible --name "$SMOKE_TITLE_PATTERN" | grep -v "^$window$")" ]; then
    fail "a message box appeared after the import"
  fi

  # File > Save To Disk (fourth from the top: New, Load From Disk, Recent
  # Designs, Save To Disk; the amplifier entries are disabled and skipped).
  open_file_menu
  xdotool key Down Down Down Down Return
  answer_file_dialog "^Save As\.\.\.$" "$SMOKE_SAVED"

  # File > Export Filters... (fifth from the bottom); OK, then the file.
  open_file_menu
  xdotool key Up Up Up Up Up Return
  dialog=$(find_window "^Export Filters$")
  [ -n "$dialog" ] || fail "no dialog \"Export Filters\""
  sleep 0.3
  xdotool key Return
  wait_gone "^Export Filters$" || fail "the export dialog stayed open"
  answer_file_dialog "^Export As\.\.\.$" "$SMOKE_EXPORTED"

  exit_through_file_menu
  echo "window: imported filters, saved, exported and exited"
' || exit 1

for f in "$SMOKE_SAVED" "$SMOKE_EXPORTED"; do
  [ -s "$f" ] || { echo "FAIL: the window wrote no $f"; exit 1; }
done

# The same import by the command-line tool.
reference="$work/reference.pf3"
if ! "$cli" filters import :/qrc_resources/tamsu-unassigned-default-config-1.3.pf3 "$filters" --bank SUEQ \
  -o "$reference" >"$work/report.txt" 2>"$work/import.err"; then
  echo "FAIL: tamsu-cli filters import: $(cat "$work/import.err")"
  exit 1
fi
"$cli" filters export "$SMOKE_SAVED" --bank SUEQ | grep '^Filter' >"$work/window-bank.txt"
"$cli" filters export "$reference" --bank SUEQ | grep '^Filter' >"$work/reference-bank.txt"
if ! cmp -s "$work/window-bank.txt" "$work/reference-bank.txt"; then
  echo "FAIL: the window imported another bank than tamsu-cli filters import of the same file:"
  diff "$work/reference-bank.txt" "$work/window-bank.txt" | head -n 20
  exit 1
fi
grep '^Filter' "$SMOKE_EXPORTED" >"$work/window-exported.txt"
if ! cmp -s "$work/window-exported.txt" "$work/reference-bank.txt"; then
  echo "FAIL: File > Export Filters... wrote another bank than tamsu-cli filters export:"
  diff "$work/reference-bank.txt" "$work/window-exported.txt" | head -n 20
  exit 1
fi
echo "PASS: the window imports and exports filters as tamsu-cli does ($(wc -l <"$work/report.txt") lines reported)"
