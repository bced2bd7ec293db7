#!/bin/bash
# --record-look, run by record_look.cmake: record_look.sh GLIMBOR WORKDIR
# A recording with --record-look sharp has the same pictures as one without it; with vga its
# picture at 1600 x 1200 shows the beam lines (far more brightness maxima down the picture than
# the sharp one's frame rows) with the sharp picture's mean light within 10 %.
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
