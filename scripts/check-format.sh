#!/usr/bin/env bash
# Fails when a C or C++ file of the project differs from what .clang-format makes of it.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
  exit 0
fi
unformatted=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 |
  grep -E '^[^ ].*: error:' | cut -d: -f1 | sort -u || true)
if [ -n "$unformatted" ]; then
  echo "check-format: these files are not formatted (bash scripts/check-format.sh --fix):" >&2
  echo "$unformatted" >&2
  exit 1
fi
