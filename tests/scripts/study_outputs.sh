#!/bin/bash
# study_outputs.sh GLIMBOR WORKDIR: a second of the opening with --frames in each view; the
# hashes, the WAV and the recording's decoded frames and sound are the same in all of them.
set -u
glimbor=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
for view in screen buffer-a buffer-b buffer-c distortion-map; do
  "$glimbor" --headless --start 7.5 --until 8.5 --frames "frames_$view" --view "$view" \
    --hashes "$view.hashes" --wav "$view.wav" --record "$view.mkv" --record-scale 1 \
    > /dev/null 2> err.txt || fail "--view $view: $(cat err.txt)"
  [ "$(ls "frames_$view" | wc -l)" = 70 ] || fail "--view $view wrote $(ls "frames_$view" | wc -l) pictures"
  # Matroska files carry a random identifier: compare what they hold.
  ffmpeg -v error -i "$view.mkv" -f framemd5 - > "$view.framemd5" || fail "$view.mkv does not decode"
  for kind in hashes wav framemd5; do
    cmp -s "screen.$kind" "$view.$kind" || fail "--view $view changes the $kind"
  done
done
echo "ok: hashes, WAV and recording are the same in every view"
