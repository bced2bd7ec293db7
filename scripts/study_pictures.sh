#!/bin/bash
# Pictures of the study mode for the README, taken from the window under Xvfb: the title fire
# paused with the study overlay and the on-screen display, and the opening's BufferA (the discs
# before the feedback spreads them), into docs/.
#   scripts/study_pictures.sh [BUILD_DIR]      (default: build; needs Xvfb, xdotool, xwd, ffmpeg)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
glimbor=$build/host/glimbor
[ -x "$glimbor" ] || { echo "no $glimbor: build first (make build)" >&2; exit 1; }
for tool in Xvfb xdotool xwd ffmpeg; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/take.sh" <<'TAKE'
set -eu
glimbor=$1 work=$2 out=$3
export SDL_AUDIODRIVER=dummy
# take START PICTURE KEYS...: pauses at START, presses the keys and saves the window.
take() {
  local start=$1 picture=$2 events=$work/events.txt
  shift 2
  : > "$events"
  "$glimbor" --events "$events" --no-prompt --start "$start" > /dev/null 2>&1 &
  local pid=$!
  until grep -qE ' (show|seeked) ' "$events"; do sleep 0.05; done
  local wid
  wid=$(xdotool search --sync --name '^glimbor')
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool key space
  until grep -q ' paused ' "$events"; do sleep 0.05; done
  local n
  for key in "$@"; do
    n=$(wc -l < "$events")
    xdotool key "$key"
    until [ "$(wc -l < "$events")" -gt "$n" ]; do sleep 0.05; done
  done
  xwd -id "$wid" -out "$work/window.xwd"
  ffmpeg -v error -y -i "$work/window.xwd" -vf scale=640:480:flags=area -pix_fmt rgb24 "$out/$picture"
  xdotool key q
  wait "$pid"
}
take 175 study_overlay.png i
take 9.5 study_buffer.png 2
TAKE
bash "$root/tests/scripts/with_xvfb.sh" 960x720x24 bash "$work/take.sh" "$glimbor" "$work" "$root/docs"
echo "wrote docs/study_overlay.png and docs/study_buffer.png"
