#!/bin/bash
# --record-look, run by record_look.cmake: record_look.sh GLIMBOR WORKDIR
# A recording with --record-look sharp has the same pictures as one without it; with vga its
# picture at 1600 x 1200 shows the beam lines (far more brightness maxima down the picture than
# the sharp one's frame rows) with the sharp picture's mean light within 10 %.
# An .apng clip in the vga look has the pictures of the .mkv.
set -u
glimbor=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work" && cd "$work" || exit 1
fail() {
  echo "FAIL: $*"
  exit 1
}

for look in none sharp vga; do
  option=()
  [ "$look" = none ] || option=(--record-look "$look")
  "$glimbor" --headless --no-prompt --start 12 --until 12.2 --record "$look.mkv" "${option[@]}" \
    > /dev/null 2> err.txt || fail "--record-look $look: $(cat err.txt)"
  ffmpeg -v error -y -i "$look.mkv" -f framemd5 "$look.md5" || fail "ffmpeg cannot read $look.mkv"
  # The fifth frame as an X window dump, which look_lines.py reads.
  ffmpeg -v error -y -i "$look.mkv" -vf "select=eq(n\,4)" -frames:v 1 -pix_fmt bgr0 \
    "$look.xwd" || fail "ffmpeg cannot take a frame of $look.mkv"
done
cmp -s <(grep -v '^#' none.md5) <(grep -v '^#' sharp.md5) ||
  fail "--record-look sharp changed the pictures"
echo "ok: --record-look sharp records the pictures of a plain --record"

result=$(python3 "$here/look_lines.py" vga.xwd sharp.xwd) || fail "the vga recording: $result"
echo "ok: --record-look vga: $result"

# A clip in the vga look: an APNG (a GIF's 256 colours cannot hold it) with the .mkv's pictures.
"$glimbor" --headless --no-prompt --start 12 --until 12.2 --record vga.apng --record-look vga \
  > /dev/null 2> err.txt || fail "--record-look vga, .apng: $(cat err.txt)"
rgb_md5() { ffmpeg -v error -i "$1" -fps_mode passthrough -pix_fmt rgb24 -f framemd5 - |
  awk -F', *' '!/^#/ { print $6 }'; }
rgb_md5 vga.mkv > mkv_rgb.md5
rgb_md5 vga.apng > apng_rgb.md5
[ "$(head -n 1 apng_rgb.md5)" = "$(head -n 1 mkv_rgb.md5)" ] && [ "$(wc -l < apng_rgb.md5)" -gt 3 ] &&
  ! grep -qvxFf mkv_rgb.md5 apng_rgb.md5 || fail "the vga .apng's pictures are not the vga .mkv's"
echo "ok: --record-look vga: the .apng has the .mkv's pictures"
