#!/usr/bin/env bash
# Fails when a source file differs from what clang-format makes of it (`make format` mends it).
set -u
cd "$(dirname "$0")/.."
files=$(find src tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! out=$(clang-format --dry-run --Werror $files 2>&1); then
  echo "$out" | grep -E '^[^ ].*(warning|error):' | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run 'make format' and commit the result"
  exit 1
fi
echo "format: every source file is formatted"
