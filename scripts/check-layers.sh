#!/usr/bin/env bash
# Checks that each file under src/ includes only headers of its own layer and the layers below
# it, and that X and Motif headers are included only in src/ui. Prints every offence; exit 1 if any.
set -u
cd "$(dirname "$0")/.."

find src \( -name '*.h' -o -name '*.cpp' -o -name '*.y' -o -name '*.l' \) -print0 | sort -z |
  xargs -0 grep -H -n -E '^[[:space:]]*#[[:space:]]*include' |
  awk '
    BEGIN {
      n = split("app diagram options model links comm project print ui", order, " ")
      for (i = 1; i <= n; i++) rank[order[i]] = i
      bad = 0
    }
    {
      split($0, part, ":")
      file = part[1]; line = part[2]
      rel = substr(file, 5)
      layer = rel; sub(/\/.*/, "", layer)
      own = (layer == rel) ? 99 : rank[layer]          # src/main.cpp is the composition root
      inc = $0; sub(/^[^#]*#[[:space:]]*include[[:space:]]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
      if (inc ~ /^(X11|Xm|Xt)\//) {
        if (layer != "ui" && own != 99) { print file ":" line ": X header <" inc "> outside src/ui"; bad = 1 }
        next
      }
      top = inc; if (!sub(/\/.*/, "", top)) next      # a system header or one beside the file
      if (!(top in rank)) next
      if (rank[top] > own) { print file ":" line ": layer " layer " includes \"" inc "\" of the higher layer " top; bad = 1 }
    }
    END {
      if (!bad) print "layers: every include stays within its layer or below"
      exit bad
    }'
