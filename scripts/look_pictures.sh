#!/bin/sh
# The README's pictures of the monitor look: the opening and the title fire, the sharp look
# beside the vga look, at a size near a 1080p display's picture (1600 x 1200) and near 4K's
# (3200 x 2400, where the phosphor mask shows), each a part of the picture at one image pixel a
# screen pixel. Taken from headless recordings (--record-look) into docs/look/.
# Usage: scripts/look_pictures.sh [BUILD_DIR]   (needs ffmpeg)
set -eu
build=${1:-build}
glimbor=$build/host/glimbor
out=docs/look
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# picture NAME SECONDS: the frame at that show time in both looks at both sizes, side by side.
# The part shown: CROP_X, CROP_Y (fractions of the picture) for its top left corner.
picture() {
  name=$1 at=$2 crop_x=$3 crop_y=$4
  for size in 1600:5x6 3200:10x12; do
    width=${size%%:*}
    scale=${size#*:}
    for look in sharp vga; do
      "$glimbor" --headless --no-prompt --start "$at" --until "$(echo "$at + 0.05" | bc)" \
        --record "$work/$look.mkv" --record-scale "$scale" --record-look "$look" > /dev/null
      ffmpeg -loglevel error -y -i "$work/$look.mkv" -frames:v 1 "$work/$look.png"
    done
    # 480 x 360 screen pixels of the 1600-wide picture, 960 x 720 of the 3200-wide one: the
    # same part of the picture.
    crop_w=$((width * 3 / 10))
    crop_h=$((crop_w * 3 / 4))
    left=$(echo "$width * $crop_x / 1" | bc)
    top=$(echo "$width * 3 / 4 * $crop_y / 1" | bc)
    ffmpeg -loglevel error -y -i "$work/sharp.png" -i "$work/vga.png" -filter_complex \
      "[0]crop=$crop_w:$crop_h:$left:$top[a];[1]crop=$crop_w:$crop_h:$left:$top[b];[a]pad=iw+8:ih:0:0:white[c];[c][b]hstack" \
      "$out/${name}_$width.png"
    echo "$out/${name}_$width.png"
  done
}

picture opening 21.8 0.35 0.3
picture title_fire 173.5 0.35 0.1
