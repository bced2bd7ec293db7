#!/usr/bin/env bash
# Draws a spectrogram of the whole song into docs/song_spectrogram.png (or the file named).
#   song_spectrogram.sh [BUILD_DIR] [OUT.png]
# Needs the module exporter of a build (cmake --build BUILD_DIR --target module_export).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/song_spectrogram.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/module_export" "$work/intro.mod"
openmpt123 --batch --quiet --force --no-float --samplerate 44100 -o "$work/intro.wav" \
  "$work/intro.mod" >/dev/null
mkdir -p "$(dirname "$out")"
sox "$work/intro.wav" -n remix - spectrogram -x 1380 -y 513 -z 90 \
  -t "glimbor - Intro (18 positions, 7.68 s each)" -c "rendered with openmpt123" -o "$out"
echo "wrote $out"
