#!/usr/bin/env bash
# Checks that every tracked C++ source follows the project's .clang-format, and names
# the files that do not; with --fix it formats them in place instead.
# Usage: scripts/check_format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" > /dev/null; then
  echo "check_format: $format is missing (bash scripts/setup.sh --tests installs it)" >&2
  exit 2
fi
fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

# The fuzz corpora hold inputs, not sources; generated files live in the build folders,
# which are not tracked.
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:fuzz/corpus/**')
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no tracked C++ sources found" >&2
  exit 2
fi

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc)" "$format" --style=file -i
  echo "check_format: formatted ${#files[@]} files"
  exit 0
fi

# One run per file, so that each file that fails is named on a line of its own.
bad=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" sh -c \
    '"$0" --style=file --dry-run -Werror --ferror-limit=1 "$1" > /dev/null 2>&1 || printf "%s\n" "$1"' \
    "$format" | sort)
if [ -n "$bad" ]; then
  printf '%s\n' "$bad" | sed 's/^/  /'
  echo "check_format: $(printf '%s\n' "$bad" | wc -l) of ${#files[@]} files are not formatted" \
       "(bash scripts/check_format.sh --fix formats them)"
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
