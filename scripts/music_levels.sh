#!/usr/bin/env bash
# Renders the show's module with an independent player (openmpt123) and measures it with sox:
# peak, DC offset and loudness of the whole song, and the level and spectrum of each section.
# Fails (status 1) on clipping, DC offset, a loudness outside the range of ordinary tracker
# music, or two sections that sound alike in level and spectrum.
#   music_levels.sh MODULE.mod [WORK_DIR]
set -euo pipefail
module=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work"
wav=$work/music.wav
openmpt123 --batch --quiet --force --no-float --samplerate 44100 -o "$wav" "$module" >/dev/null

pattern_seconds=7.68  # 64 rows at speed 6, tempo 125
# name, first order position, positions
sections=("intro 0 2" "build 2 2" "groove 4 2" "variation 6 2" "breakdown 14 4")

stat() {  # stat FILE FIELD [sox effects...]: one figure of sox's stats, both channels
  local file=$1 field=$2
  shift 2
  sox "$file" -n "$@" stats 2>&1 | awk -v f="$field" 'index($0, f) == 1 { print $(NF-2) }'
}

fail=0
peak=$(stat "$wav" "Pk lev dB")
rms=$(stat "$wav" "RMS lev dB")
dc=$(stat "$wav" "DC offset")
printf 'whole song: peak %s dBFS, RMS %s dBFS, DC offset %s\n' "$peak" "$rms" "$dc"
awk -v p="$peak" 'BEGIN { exit !(p < -0.3) }' || { echo "FAIL: the song clips"; fail=1; }
awk -v d="$dc" 'BEGIN { exit !(d < 0.01 && d > -0.01) }' || { echo "FAIL: DC offset"; fail=1; }
awk -v r="$rms" 'BEGIN { exit !(r > -24 && r < -10) }' ||
  { echo "FAIL: loudness outside -24 ... -10 dBFS RMS"; fail=1; }

printf '%-10s %8s %8s %8s %8s\n' section "RMS dB" "<150Hz" ">4kHz" "peak dB"
declare -a names levels lows highs
for s in "${sections[@]}"; do
  read -r name first count <<<"$s"
  start=$(awk -v f="$first" -v s="$pattern_seconds" 'BEGIN { print f * s }')
  length=$(awk -v c="$count" -v s="$pattern_seconds" 'BEGIN { print c * s }')
  part=$work/$name.wav
  sox "$wav" "$part" trim "$start" "$length"
  level=$(stat "$part" "RMS lev dB")
  low=$(stat "$part" "RMS lev dB" lowpass 150)
  high=$(stat "$part" "RMS lev dB" highpass 4000)
  printf '%-10s %8s %8s %8s %8s\n' "$name" "$level" "$low" "$high" "$(stat "$part" "Pk lev dB")"
  names+=("$name") levels+=("$level") lows+=("$low") highs+=("$high")
done

# Two sections are distinct when their level, bass or treble differ by 1.5 dB or more.
for ((i = 0; i < ${#names[@]}; i++)); do
  for ((j = i + 1; j < ${#names[@]}; j++)); do
    awk -v a="${levels[i]}" -v b="${levels[j]}" -v c="${lows[i]}" -v d="${lows[j]}" \
      -v e="${highs[i]}" -v f="${highs[j]}" 'function abs(x) { return x < 0 ? -x : x }
      BEGIN { exit !(abs(a - b) >= 1.5 || abs(c - d) >= 1.5 || abs(e - f) >= 1.5) }' ||
      { echo "FAIL: ${names[i]} and ${names[j]} are alike in level and spectrum"; fail=1; }
  done
done
exit $fail
