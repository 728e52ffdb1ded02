#!/usr/bin/env bash
# Runs every benchmark binary; each reports its own ratios against a floor measured in the same
# run. Every case is repeated and the report gives medians, which one disturbed round does not
# move. The broker benchmark runs pinned to one CPU, so that its processes hand the CPU to each
# other instead of waking on another one. REPETITIONS=n sets the rounds (5 unless given).
set -euo pipefail
build=${1:-build-release}
reps=${REPETITIONS:-5}
shopt -s nullglob
for b in "$build"/bin/*_bench; do
  name=$(basename "$b")
  echo "== $name"
  args=(--benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true)
  if [[ $name == broker_bench ]] && command -v taskset >/dev/null; then
    taskset -c 0 "$b" "${args[@]}"
  else
    "$b" "${args[@]}"
  fi
done
