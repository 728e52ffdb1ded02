#!/usr/bin/env bash
# `make run`: opens the example system in the main window, or without a display lists its files.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/trellisor
demo=examples/demo/demo.krv
if [ -n "${DISPLAY:-}" ]; then
  if [ -f "$demo" ]; then exec "$bin" "$demo"; fi
  exec "$bin"
fi
echo "No display (DISPLAY is not set): showing the batch view instead of the main window."
"$bin" -v
if [ -f "$demo" ]; then
  exec "$bin" -nographics -files "$demo"
fi
"$bin" -nographics || true
