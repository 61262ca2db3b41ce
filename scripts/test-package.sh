#!/usr/bin/env bash
# Builds the Debian package, installs it with apt on this machine and checks
# that the installed commands work and that the bridge rule names only our ids.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
rm -f build/tamsu-quelmor_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tamsu-quelmor_*.deb)
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --reinstall "./$deb" >/dev/null

fail() { echo "package test FAILED: $*"; exit 1; }
out=$(/usr/bin/tamsu-cli check :/qrc_resources/tamsu-kx20-default-config-1.3.pf3)
[ "$out" = $'model=KX20\nconfig_version=1.30\noptions=2\nselection=0' ] || fail "tamsu-cli check printed: $out"
png=$(mktemp --suffix=.png)
/usr/bin/tamsu-cli plot :/qrc_resources/tamsu-kx20-default-config-1.3.pf3 -o "$png" \
  --target docs/samples/sub-target.txt --measured docs/samples/sub-measured.txt
head -c 8 "$png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "tamsu-cli plot wrote no PNG"
rm -f "$png"
command -v tamsu-quelmor >/dev/null || fail "tamsu-quelmor is not on the PATH"
rule=/usr/lib/udev/rules.d/70-tamsu-quelmor.rules
[ -f "$rule" ] || fail "no udev rule at $rule"
rules=$(grep -v '^#' "$rule" | grep -c . || true)
[ "$rules" = 1 ] || fail "the udev rule file holds $rules rules"
grep -q 'ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="87b2"' "$rule" || fail "the udev rule does not name 10c4:87b2"
[ -f /usr/share/applications/tamsu-quelmor.desktop ] || fail "no desktop entry"
echo "package test: 4 passed, 0 failed"
