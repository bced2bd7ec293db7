#!/bin/bash
# The whole show recorded in each form and quality: wall time, speed (show time over wall
# time), peak resident memory and file size. Run by `make bench`; the README's table of
# recordings comes from it.
# Clips (gif:clip, apng:clip) are 5 s of the credits, 100 s to 105 s, not the whole show.
# Usage: bench/record_bench.sh BUILD [FORM...]   (a FORM: mkv, mp4:fast, webm:best, mkv:scale1)
set -eu
build=$1
shift
glimbor=$build/host/glimbor
forms=("$@")
[ ${#forms[@]} -gt 0 ] ||
  forms=(mkv mkv:fast mkv:scale1 mp4:fast mp4:good mp4:best webm:fast webm:good webm:best gif:clip
    apng:clip)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo
echo "recording the whole show (clips: 100 s to 105 s), $(nproc) CPUs usable, load $(cut -d' ' -f1 /proc/loadavg)"
printf "%-24s %9s %9s %12s %10s\n" "form" "wall s" "speed" "peak MB" "size MB"
for form in "${forms[@]}"; do
  extension=${form%%:*}
  args=(--record "$work/show.$extension")
  case $form in
  *:scale1) args+=(--record-scale 1) ;;
  *:clip) args+=(--start 100 --until 105) ;;
  *:*) args+=(--record-quality "${form#*:}") ;;
  esac
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$glimbor" --headless "${args[@]}" \
    > "$work/summary.txt"
  read -r wall peak_kb < "$work/time.txt"
  show=$(sed -n 's/.*show \([0-9.]*\) s,.*/\1/p' "$work/summary.txt")
  [[ $form = *:clip ]] && show=5
  size=$(stat -c %s "$work/show.$extension")
  awk -v f="$form" -v w="$wall" -v s="$show" -v m="$peak_kb" -v b="$size" 'BEGIN {
    printf "%-24s %9.1f %8.1fx %12.0f %10.0f\n", f, w, s / w, m / 1024, b / 1e6 }'
  rm -f "$work/show.$extension"
done
