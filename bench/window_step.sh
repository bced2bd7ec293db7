#!/bin/bash
# The cost of a step back at the show's end, for `make bench`: the window paused at 195 s steps
# back RUNS frames, each a replay of the show in virtual time on one core; the median time from
# the key to the frame shown, beside its goal. Appends it to TABLE as a row of the window section.
# Usage: bench/window_step.sh GLIMBOR TABLE [RUNS]
set -eu
glimbor=$1
table=$2
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
goal=0.3  # seconds, as docs/study.md states it for one core

cat > "$work/steps.sh" <<'STEPS'
set -eu
glimbor=$1 work=$2 runs=$3
events=$work/events.txt
: > "$events"
# One core: the last one, pinned.
taskset -c "$(($(nproc) - 1))" "$glimbor" --events "$events" --no-prompt --start 195 \
  > /dev/null 2>&1 &
pid=$!
until grep -q ' show ' "$events"; do sleep 0.05; done
wid=$(xdotool search --sync --name '^glimbor')
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key space
until grep -q ' paused ' "$events"; do sleep 0.05; done
# The first step leaves the live run, which ends in real time: it is not counted.
for _ in $(seq 0 "$runs"); do
  n=$(grep -c ' seeked ' "$events" || true)
  xdotool key comma
  until [ "$(grep -c ' seeked ' "$events" || true)" -gt "$n" ]; do sleep 0.02; done
done
xdotool key q
wait "$pid"
STEPS
"$here/../tests/scripts/with_xvfb.sh" 960x720x24 bash "$work/steps.sh" "$glimbor" "$work" "$runs"
median=$(awk '$2 == "seek" { at = $1 } $2 == "seeked" && at { n++; if (n > 1) print $1 - at }' \
  "$work/events.txt" | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }')
echo "window|step back at the show's end, one core|goal $goal s|$median|s" >> "$table"
