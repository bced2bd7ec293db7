#!/bin/bash
# The window's player keys and study mode, run by window_study.cmake through with_xvfb.sh as
#   window_study.sh MODE GLIMBOR PROBE WORKDIR
# MODE step:    paused, '.' and ',' step frames both ways and 1-5 change the view; each F12
#               screenshot is, pixel for pixel, the picture headless --frames (--view) writes
#               for that frame, though the on-screen display is up meanwhile; keys pressed
#               while a step back replays the show are not lost.
# MODE display: O and I draw the display and the overlay over the picture and take them away
#               again; a view of a buffer the scene does not use says so.
# MODE keys:    Right and Up seek 5 s and 60 s on, Left and Down back (not before the start),
#               M mutes and unmutes, F goes fullscreen, Q ends the show as held Escape does.
# Each step waits for the event the program reports on --events.
set -u
mode=$1 glimbor=$2 probe=$3 work=$4
mkdir -p "$work" && cd "$work" || exit 1
rm -rf glimbor-*.png ref_* shots
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
. "$(dirname "$0")/lib/window_events.sh"

# The dummy audio driver answers as a sound device, so the show runs on the output device and
# seeks on the capture device, as a headless run does.
start() {
  new_events
  "$glimbor" --events events.txt --no-prompt --pacing vsync "$@" > out.txt 2> err.txt &
  pid=$!
  wid=$("$probe" wait glimbor "$timeout_s") || fail "no window appeared: $(cat err.txt)"
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}

# key KEY EVENT-PATTERN: presses the key and waits for what it does.
key() {
  xdotool key "$1"
  wait_event "$2"
}

# The decoded pixels of a picture, as a hash.
pixels() {
  ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 - | md5sum | cut -d' ' -f1
}

# F12's screenshot of what is shown now, compared with the headless picture of that frame.
shots=0
expect_frame() {
  local frame=$1 ref=$2 name
  shots=$((shots + 1))
  xdotool key F12
  local deadline=$((SECONDS + timeout_s))
  until [ "$(grep -c '^saved ' out.txt)" -ge "$shots" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "F12 saved no screenshot"
    sleep 0.05
  done
  name=$(grep '^saved ' out.txt | sed -n "${shots}p" | cut -d' ' -f2)
  [ -f "$ref/$(printf 'frame_%06d.png' "$frame")" ] || fail "no headless picture of frame $frame"
  [ "$(pixels "$name")" = "$(pixels "$ref/$(printf 'frame_%06d.png' "$frame")")" ] ||
    fail "the window's frame $frame ($name) is not the picture of $ref"
}

window_hash() {
  "$probe" colours "$wid" | cut -d' ' -f4
}

case "$mode" in
step)
  # The opening at 8 s uses every buffer and the map.
  for view in screen buffer-a buffer-b buffer-c distortion-map; do
    "$glimbor" --headless --start 8 --until 12 --frames "ref_$view" --view "$view" > /dev/null ||
      fail "headless --view $view"
  done
  start --start 8
  wait_event 'show [0-9]+'
  key space 'paused [0-9]+'
  paused=${event#paused }
  key period "paused $((paused + 1))"
  expect_frame $((paused + 1)) ref_screen
  key period "paused $((paused + 2))"
  expect_frame $((paused + 2)) ref_screen
  key period "paused $((paused + 3))"
  expect_frame $((paused + 3)) ref_screen
  key comma "paused $((paused + 2))"
  expect_frame $((paused + 2)) ref_screen
  key comma "paused $((paused + 1))"
  expect_frame $((paused + 1)) ref_screen
  echo "ok: three steps on and two back show frames $((paused + 1))-$((paused + 3)) as --frames does"
  n=2
  for view in buffer-a buffer-b buffer-c distortion-map; do
    key "$n" "view $view"
    expect_frame $((paused + 1)) "ref_$view"
    n=$((n + 1))
  done
  key period "paused $((paused + 2))"
  expect_frame $((paused + 2)) ref_distortion-map
  key 1 "view screen"
  expect_frame $((paused + 2)) ref_screen
  echo "ok: views 2-5 are the --view pictures of the frame, also after a step"
  # The second step back is pressed while the show runs again to the first one's frame.
  xdotool key comma comma
  wait_event "paused $paused"
  expect_frame "$paused" ref_screen
  echo "ok: a key pressed during a step back's replay is not lost"
  key space resumed
  key q 'ended [0-9]+'
  expect_clean_exit "Q"
  ;;
display)
  start --start credits
  wait_event 'scene credits [0-9]+'
  key space 'paused [0-9]+'
  shown=$(window_hash)
  key o 'display hidden'
  plain=$(window_hash)
  [ "$plain" != "$shown" ] || fail "the display did not go away"
  key i 'overlay on'
  overlay=$(window_hash)
  [ "$overlay" != "$plain" ] || fail "the overlay is not drawn"
  key i 'overlay off'
  [ "$(window_hash)" = "$plain" ] || fail "the overlay stayed"
  key o 'display shown'
  [ "$(window_hash)" = "$shown" ] || fail "the display did not come back as it was"
  echo "ok: O and I draw the display and the overlay over the paused picture and take them away"
  # The credits draw into BufferA alone.
  key o 'display hidden'
  key 3 'view buffer-b'
  read -r red green blue _ < <("$probe" colours "$wid")
  [ "$red$green$blue" != 000 ] || fail "the view of an unused buffer is black, without a note"
  key 2 'view buffer-a'
  key 1 'view screen'
  [ "$(window_hash)" = "$plain" ] || fail "view 1 is not the picture again"
  echo "ok: the view of an unused buffer says so; view 1 is the picture again"
  key q 'ended [0-9]+'
  expect_clean_exit "Q"
  ;;
keys)
  start --start 100 --json keys.json
  wait_event 'show [0-9]+'
  key Right 'seek [0-9.]+ [0-9.]+'
  to=$(echo "$event" | cut -d' ' -f2)
  wait_event 'seeked [0-9]+'
  awk -v t="$to" 'BEGIN { exit !(t >= 105 && t < 106) }' || fail "Right from 100 s sought $to s"
  key Up 'seek [0-9.]+ [0-9.]+'
  awk -v t="$(echo "$event" | cut -d' ' -f2)" 'BEGIN { exit !(t >= 165 && t < 166) }' || fail "Up sought $event"
  wait_event 'seeked [0-9]+'
  key Left 'seek [0-9.]+ [0-9.]+'
  awk -v t="$(echo "$event" | cut -d' ' -f2)" 'BEGIN { exit !(t >= 160 && t < 161) }' || fail "Left sought $event"
  wait_event 'seeked [0-9]+'
  key Down 'seek [0-9.]+ [0-9.]+'
  awk -v t="$(echo "$event" | cut -d' ' -f2)" 'BEGIN { exit !(t >= 100 && t < 101) }' || fail "Down sought $event"
  wait_event 'seeked [0-9]+'
  key Down 'seek [0-9.]+ [0-9.]+'
  wait_event 'seeked [0-9]+'
  key Down 'seek 0.000 [0-9.]+'
  wait_event 'seeked 0'
  echo "ok: Right, Up, Left and Down seek 5 s and 60 s, and not before the start"
  key m 'volume 0'
  key m 'volume 100'
  key minus 'volume 90'
  key m 'volume 0'
  key plus 'volume 100'
  echo "ok: M mutes and unmutes; the volume keys unmute"
  # Without a window manager the X server keeps the window's size: the window's own word.
  key f 'fullscreen on'
  key f 'fullscreen off'
  echo "ok: F goes fullscreen and back"
  key q 'ended [0-9]+'
  expect_clean_exit "Q"
  last=$(grep -o '"name": "[a-z_]*"' keys.json | tail -1)
  [ "$last" = '"name": "opening"' ] || fail "Q in the opening played on: $(cat keys.json)"
  echo "ok: Q ends the show as held Escape does"
  ;;
esac
