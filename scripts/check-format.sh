#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format makes
# of it (.clang-format at the top). With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  ./scripts/deps.sh
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Some files are not formatted: run ./scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "Format: ${#files[@]} files as .clang-format wants them."
