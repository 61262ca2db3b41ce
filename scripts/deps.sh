#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# but only those that are missing, so that a second call costs almost nothing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qtbase5-dev libqt5svg5-dev libqwt-qt5-dev
  libxslt1-dev libxml2-dev libhidapi-dev zlib1g-dev libnlopt-dev
  xvfb xauth x11-utils xdotool fonts-dejavu-core
  clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
