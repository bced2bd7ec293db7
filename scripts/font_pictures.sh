#!/bin/sh
# Draws docs/font_sheet.png and docs/font_words.png from assets/font/glyphs.txt.
# Usage: scripts/font_pictures.sh [BUILD_DIR]   (default: build; fontgen is built if missing)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target fontgen >/dev/null
fontgen="$build/tools/fontgen/fontgen"
glyphs="$root/assets/font/glyphs.txt"
"$fontgen" sheet "$glyphs" "$root/docs/font_sheet.png"
"$fontgen" words "$glyphs" "$root/docs/font_words.png" "glimbor" "haired font!" "coded by:" \
  "what a quick jump?" "the sphinx of black" "quartz: vow judge"
echo "wrote $root/docs/font_sheet.png and $root/docs/font_words.png"
