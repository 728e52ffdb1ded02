#!/usr/bin/env bash
# Replays every fuzz target's seed corpus, then lets it run for a short while.
set -euo pipefail
build=${1:-build-asan}
seconds=${2:-30}
shopt -s nullglob
targets=("$build"/bin/*_fuzzer)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-smoke: no fuzz targets built"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="fuzz/corpus/${name%_fuzzer}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== $name: ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" 2>&1 | tail -n 12
  rm -rf "$work"
done
