#!/bin/bash
# The monitor look's figures of speed for `make bench`, each beside its goal: one picture on
# the processor at 1920 x 1440 (and 1280 x 960, 2880 x 2160 with the mask), and the window's
# processor share over SECONDS of the opening at 1280 x 960 under an X server of its own, in
# the sharp and the vga look. Appends them to TABLE as rows of the look section.
# Usage: bench/look.sh BUILD TABLE [SECONDS]
set -eu
build=$1
table=$2
seconds=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

"$build/bench/bench_monitor_look" --benchmark_filter='/200$' --benchmark_format=csv \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2> /dev/null |
  awk -F, '$1 ~ /_median"$/ {
      split($1, name, "/")
      goal = name[2] == 1920 ? "goal 3 ms" : "one core"
      printf "look|one %s x %d picture, processor|%s|%s|ms\n", name[2], name[2] * 3 / 4, goal, $3
    }' >> "$table"

for look in sharp vga; do
  "$here/../tests/scripts/with_xvfb.sh" 1280x960x24 "$build/host/glimbor" --no-prompt \
    --fullscreen --look "$look" --max-seconds "$seconds" --stats > "$work/out.txt" 2>&1
  share=$(sed -n 's/^processor: .*, \([0-9.]*\) % of a core$/\1/p' "$work/out.txt" | head -1)
  goal=$([ "$look" = vga ] && echo "goal 10 %" || echo "the sharp look")
  echo "look|window share, ${seconds} s of the opening, --look $look|$goal|$share|%" >> "$table"
done
