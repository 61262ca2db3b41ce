#!/usr/bin/env bash
# Starts tamsu-quelmor under Xvfb and writes a PNG of its window.
# Usage: scripts/screenshot.sh [output.png] [program arguments...]
#   output.png defaults to build/screenshot.png; the program is build/bin/tamsu-quelmor
#   unless TAMSU_PROGRAM names another one.
# Needs xvfb-run (xvfb, xauth), xdotool and ImageMagick's `import`.
# SCREENSHOT_TARGET and SCREENSHOT_MEASURED name curve files to import on the
# Subwoofer channel first, through the window's own File > Import Curve...
# dialog (as an installer would).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshot.png}
[ $# -gt 0 ] && shift
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
program=${TAMSU_PROGRAM:-$root/build/bin/tamsu-quelmor}

for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot.sh: $tool is not installed (xvfb-run: xvfb and xauth; import: imagemagick)" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "screenshot.sh: no program at $program (build it first: scripts/build.sh)" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
# The window is titled with the program's version, which project() in
# CMakeLists.txt gives; matched as a whole name, its dots taken literally.
version=$(sed -n 's/^project(TamsuQuelmor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
export SCREENSHOT_TITLE_PATTERN="^Tamsu Quelmor ${version//./\\.}\$"

# shellcheck disable=SC2016
xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  set -u
  export QT_QPA_PLATFORM=xcb
  program=$1; out=$2; shift 2
  "$program" "$@" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "$SCREENSHOT_TITLE_PATTERN" | head -n 1)
  if [ -z "$window" ]; then
    echo "screenshot.sh: the window did not appear" >&2
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    exit 1
  fi
  sleep 1
  # Imports a curve through File > Import Curve...: $1 the file, $2 how many
  # steps down the curve-type list (0 target, 1 measured).
  import_curve() {
    xdotool mousemove --window "$window" 15 10 click 1
    sleep 0.4
    # New, Load From Disk, Recent Designs, Save To Disk, Import Curve...
    xdotool key Down Down Down Down Down Return
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^Import Curve\.\.\.$" | head -n 1)
    [ -n "$dialog" ] || { echo "screenshot.sh: the import dialog did not appear" >&2; return 1; }
    xdotool mousemove --window "$dialog" 300 60 click 1
    xdotool key ctrl+a
    xdotool type --delay 2 "$1"
    xdotool key Tab Tab
    [ "$2" -eq 1 ] && xdotool key Down
    xdotool key Return
    sleep 0.5
  }
  if [ -n "${SCREENSHOT_TARGET:-}" ]; then import_curve "$SCREENSHOT_TARGET" 0 || exit 1; fi
  if [ -n "${SCREENSHOT_MEASURED:-}" ]; then import_curve "$SCREENSHOT_MEASURED" 1 || exit 1; fi
  # Let the first paint (plot included) finish.
  sleep 1.5
  import -window "$window" "$out"
  status=$?
  kill "$pid"; wait "$pid" 2>/dev/null
  exit $status
' screenshot "$program" "$out" "$@"
echo "$out"
