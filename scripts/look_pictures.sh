#!/bin/sh
# The README's pictures of the monitor look: the opening and the title fire, the sharp look
# (left) beside the vga look (right), at a size near a 1080p display's picture (1600 x 1200,
# --record-scale 5x6) and one near 4K's (2560 x 1600, --record-scale 8x8, the largest; shown at
# 4:3 its pixels are 1.2 times as tall; the phosphor mask shows there), each the same fifth of
# the picture's width at one image pixel a recorded pixel. Taken from headless recordings
# (--record-look) into docs/look/.
# Usage: scripts/look_pictures.sh [BUILD_DIR]   (needs ffmpeg)
set -eu
build=${1:-build}
glimbor=$build/host/glimbor
out=docs/look
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# picture NAME SECONDS LEFT TOP: the frame at that show time, the part from LEFT, TOP
# (fractions of the picture's width and height).
picture() {
  name=$1 at=$2 left=$3 top=$4
  until=$(awk -v t="$at" 'BEGIN { print t + 0.05 }')
  for size in 1600:5x6 2560:8x8; do
    width=${size%%:*}
    scale=${size#*:}
    for look in sharp vga; do
      "$glimbor" --headless --no-prompt --start "$at" --until "$until" --record "$work/$look.mkv" \
        --record-scale "$scale" --record-look "$look" > /dev/null
      ffmpeg -loglevel error -y -i "$work/$look.mkv" -frames:v 1 "$work/$look.png"
    done
    height=$((width == 1600 ? 1200 : 1600))
    crop_w=$((width / 5))
    crop_h=$((height / 5))
    x=$(awk -v w="$width" -v f="$left" 'BEGIN { printf "%d", w * f }')
    y=$(awk -v h="$height" -v f="$top" 'BEGIN { printf "%d", h * f }')
    part="crop=$crop_w:$crop_h:$x:$y"
    ffmpeg -loglevel error -y -i "$work/sharp.png" -i "$work/vga.png" -filter_complex \
      "[0]$part,pad=iw+8:ih:0:0:white[a];[1]$part[b];[a][b]hstack" "$out/${name}_$width.png"
    echo "$out/${name}_$width.png"
  done
}

picture opening 4 0.36 0.3
picture title_fire 173.5 0.3 0.32
