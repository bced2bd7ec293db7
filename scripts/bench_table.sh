#!/bin/sh
# The table `make bench` ends with: the rows the benchmark programs wrote to TABLE (kernels
# against memcpy or memset of the same bytes, scene frames against a 64000-byte memcpy, the
# music kit, the buffer copies), then the whole headless show as a multiple of real time with
# the capture device, the silent device, --hashes and --wav (the median of RUNS runs each), and
# the window's start-up, processor share and present intervals under Xvfb, and the cost of a step
# back at the show's end. A row's fifth field,
# when there, is its unit (otherwise the value is a ratio).
# Usage: scripts/bench_table.sh BUILD TABLE [RUNS]
set -eu
build=$1
table=$2
runs=${3:-5}
glimbor=$build/host/glimbor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median "speed" of the summary's last line over the runs of one command line.
show_speed() {
  i=0
  : > "$work/speeds"
  while [ "$i" -lt "$runs" ]; do
    "$glimbor" --headless "$@" | sed -n 's/.*speed \([0-9.]*\)x real time.*/\1/p' >> "$work/speeds"
    i=$((i + 1))
  done
  sort -n "$work/speeds" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

{
  echo "show|capture device, audio discarded (--headless)|real time|$(show_speed)"
  echo "show|silent device (--no-sound)|real time|$(show_speed --no-sound)"
  echo "show|--hashes|real time|$(show_speed --hashes "$work/h.txt")"
  echo "show|--wav|real time|$(show_speed --wav "$work/a.wav")"
} >> "$table"
"$(dirname "$0")/../bench/window_pacing.sh" "$glimbor" "$table"
"$(dirname "$0")/../bench/window_step.sh" "$glimbor" "$table"
"$(dirname "$0")/../bench/look.sh" "$build" "$table"

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo
echo "glimbor bench, $(date -u '+%Y-%m-%d %H:%M UTC'), $cpu, $(nproc) threads"
for section in kernel "buffer copy" "scene frame" music show window look; do
  awk -F'|' -v section="$section" '
    $1 == section {
      if (!shown) printf "\n%-46s %-30s %10s\n", section, "against", NF >= 5 ? "value" : "ratio"
      shown = 1
      name = $2
      sub(/^BM_/, "", name)
      sub(/\/iterations:.*/, "", name)
      if (NF >= 5) printf "%-46s %-30s %8.2f %s\n", name, $3, $4, $5
      else printf "%-46s %-30s %9.2fx\n", name, $3, $4
    }' "$table"
done
