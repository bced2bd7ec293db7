#!/bin/bash
# The window's looks under Xvfb, run by window_look.cmake through with_xvfb.sh as
#   window_look.sh GLIMBOR PROBE WORKDIR [GLIMBOR OPTIONS...]
# With --look vga the paused picture at 1280 x 960 shows the beam lines (about one brightness
# maximum per line down the picture, far more than the sharp look's frame rows) and keeps the
# sharp look's mean light within 10 %; L cycles vga, auto (sharp at this size), sharp and back
# to vga, which draws the same picture again. Each step waits for what the program reports on
# --events or for the window to show what is asked.
set -u
glimbor=$1 probe=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work" && cd "$work" || exit 1
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
. "$here/lib/window_events.sh"

# The window's picture, once two dumps in a row agree (the redraw is complete): dump NAME
dump() {
  local deadline=$((SECONDS + timeout_s))
  xwd -id "$wid" -silent > "$1.xwd" || fail "xwd could not read the window"
  while :; do
    sleep 0.2
    xwd -id "$wid" -silent > "$1.next" || fail "xwd could not read the window"
    cmp -s "$1.xwd" "$1.next" && break
    mv "$1.next" "$1.xwd"
    [ "$SECONDS" -lt "$deadline" ] || fail "the window's picture did not settle"
  done
  rm -f "$1.next"
}

new_events
"$glimbor" --events events.txt --no-prompt --look vga --start 159 "$@" \
  > out.txt 2> err.txt &
pid=$!
wid=$("$probe" wait glimbor "$timeout_s") || fail "no window appeared: $(cat err.txt)"
wait_event 'show [0-9]+'
xdotool windowmove "$wid" 0 0
xdotool windowsize "$wid" 1280 960
deadline=$((SECONDS + timeout_s))
until read -r width height rest < <("$probe" picture "$wid") && [ "$width" = 1280 ] &&
  [ "$height" = 960 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the window is ${width}x$height, not 1280x960"
  sleep 0.05
done
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key space
wait_event 'paused [0-9]+'
dump vga

xdotool key l
wait_event 'look auto sharp'
dump sharp
result=$(python3 "$here/look_lines.py" vga.xwd sharp.xwd) || fail "the vga look: $result"
echo "ok: vga look: $result"

xdotool key l
wait_event 'look sharp sharp'
xdotool key l
wait_event 'look vga vga'
dump again
cmp -s vga.xwd again.xwd || fail "L back to vga drew another picture"
echo "ok: L cycles vga, auto (sharp at 1280 x 960), sharp, vga"

"$probe" close "$wid"
expect_clean_exit "closing the window"
