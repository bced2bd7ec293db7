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

# Level of each section, and of four bands of its spectrum.
bands=("lowpass 150" "sinc 150-600" "sinc 600-2500" "highpass 2500")
printf '%-10s %8s %8s %8s %8s %8s %8s\n' section "RMS dB" "<150Hz" "150-600" "600-2.5k" ">2.5kHz" \
  "peak dB"
declare -a names figures
for s in "${sections[@]}"; do
  read -r name first count <<<"$s"
  start=$(awk -v f="$first" -v s="$pattern_seconds" 'BEGIN { print f * s }')
  length=$(awk -v c="$count" -v s="$pattern_seconds" 'BEGIN { print c * s }')
  part=$work/$name.wav
  sox "$wav" "$part" trim "$start" "$length"
  row=$(stat "$part" "RMS lev dB")
  for b in "${bands[@]}"; do
    # shellcheck disable=SC2086  # the band is a sox effect with its arguments
    row="$row $(stat "$part" "RMS lev dB" $b)"
  done
  # shellcheck disable=SC2086
  printf '%-10s %8s %8s %8s %8s %8s %8s\n' "$name" $row "$(stat "$part" "Pk lev dB")"
  names+=("$name") figures+=("$row")
done

# Two sections are distinct when their level or one band of their spectrum differs by 1.5 dB.
for ((i = 0; i < ${#names[@]}; i++)); do
  for ((j = i + 1; j < ${#names[@]}; j++)); do
    echo "${figures[i]} ${figures[j]}" | awk '{ n = NF / 2; d = 0
        for (k = 1; k <= n; k++) { x = $k - $(k + n); if (x < 0) x = -x; if (x > d) d = x }
        exit !(d >= 1.5) }' ||
      { echo "FAIL: ${names[i]} and ${names[j]} are alike in level and spectrum"; fail=1; }
  done
done
exit $fail
