#!/bin/bash
# The window's figures of speed under an X server of its own, for `make bench`: for each pacing,
# the time from the process's start to its first picture (the median of RUNS short runs), and
# over SECONDS of the opening the intervals between presents and the processor's share, each
# beside its goal. Appends them to TABLE as rows of the window section.
# Usage: bench/window_pacing.sh GLIMBOR TABLE [SECONDS] [RUNS]
set -eu
glimbor=$1
table=$2
seconds=${3:-20}
runs=${4:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy  # sound is mixed as in a real run; nothing is heard

# The goals docs/speed.md states for the optimised program.
first_goal=100
share_goal=3

# A --stats report's figure: stat FILE PATTERN (sed, one group).
stat() {
  sed -n "s/$2/\1/p" "$1" | head -1
}

for pacing in exact vsync blend; do
  : > "$work/firsts"
  for _ in $(seq 1 "$runs"); do
    "$here/../tests/scripts/with_xvfb.sh" 1280x1024x24 \
      "$glimbor" --no-prompt --max-seconds 1 --stats --pacing "$pacing" > "$work/out.txt" 2>&1
    stat "$work/out.txt" '^first picture: \([0-9]*\) ms.*' >> "$work/firsts"
  done
  first=$(sort -n "$work/firsts" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  "$here/../tests/scripts/with_xvfb.sh" 1280x1024x24 \
    "$glimbor" --no-prompt --max-seconds "$seconds" --stats --pacing "$pacing" > "$work/out.txt" 2>&1
  mean=$(stat "$work/out.txt" '^presents: [0-9]*, interval mean \([0-9.]*\) ms.*')
  spread=$(stat "$work/out.txt" '^presents: .*spread \([0-9.]*\) ms.*')
  largest=$(stat "$work/out.txt" '^presents: .*largest \([0-9.]*\) ms$')
  share=$(stat "$work/out.txt" '^processor: .*, \([0-9.]*\) % of a core$')
  {
    echo "window|first picture, --pacing $pacing|goal $first_goal ms|$first|ms"
    echo "window|processor share over ${seconds} s, --pacing $pacing|goal $share_goal %|$share|%"
    echo "window|present interval mean, --pacing $pacing|display refresh|$mean|ms"
    echo "window|present interval spread, --pacing $pacing|as small as can be|$spread|ms"
    echo "window|largest present interval, --pacing $pacing|two refreshes|$largest|ms"
  } >> "$table"
done
