#!/usr/bin/env bash
# Runs every benchmark binary; each reports its own ratios against a floor measured in the same run.
set -euo pipefail
build=${1:-build-release}
shopt -s nullglob
for b in "$build"/bin/*_bench; do
  echo "== $(basename "$b")"
  "$b"
done
