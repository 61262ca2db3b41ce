#!/usr/bin/env bash
# Configures (once) and builds in build/.
# TAMSU_WERROR=1 in the environment makes every compiler warning an error
# (CI sets it); it is passed to CMake on every run, so that it also reaches a
# build directory configured before.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=()
if [ "${TAMSU_WERROR:-0}" = 1 ]; then
  werror=(-DTAMSU_WERROR=ON)
fi
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}"
elif [ ${#werror[@]} -gt 0 ]; then
  cmake -S . -B build "${werror[@]}"
fi
cmake --build build -j"$(nproc)"
