#!/bin/bash
# The show in a window under Xvfb: run by window_show.cmake inside xvfb-run as
#   window_show.sh MODE GLIMBOR PROBE WORKDIR [GLIMBOR OPTIONS...]
# MODE picture: the window shows the show at 4:3 (also after a resize), F12 saves a 320x200
#               PNG, and closing the window ends the show with status 0.
# MODE signals: SIGTERM and SIGINT end the show with status 0.
# MODE escape:  holding the Escape key ends the show with status 0.
# MODE stats:   each pacing's --stats report: the first picture within 100 ms of the start, no
#               interval between presents above two display refreshes. Real time on a shared
#               machine: a run the scheduler held up is no evidence, so each gets three tries.
set -u
mode=$1 glimbor=$2 probe=$3 work=$4
shift 4
mkdir -p "$work" && cd "$work" || exit 1
rm -f glimbor-*.png
export SDL_AUDIODRIVER=dummy
# In a sanitizer build: the system's display libraries that SDL loads (D-Bus, X11 and GL
# drivers, unloaded again at SDL_Quit) keep allocations to the end; the headless tests check
# the program's own memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }

start() {
  "$glimbor" --no-sound "$@" > out.txt 2> err.txt &
  pid=$!
  wid=$("$probe" wait glimbor 20) || fail "no window appeared: $(cat err.txt)"
}

# Waits for the process; fails unless it ends with status 0 within 20 s.
expect_clean_exit() {
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running after $1"
  wait "$pid"
  local rc=$?
  pid=
  [ "$rc" = 0 ] || fail "exit status $rc after $1: $(cat err.txt)"
  echo "ok: $1 ends the show with status 0"
}

# Samples the window until enough of it is lit; sets width height left top right bottom lit.
wait_for_picture() {
  for _ in $(seq 1 100); do
    read -r width height left top right bottom lit < <("$probe" picture "$wid")
    [ "${lit:-0}" -gt "$1" ] && return 0
    sleep 0.25
  done
  fail "the window stayed dark"
}

case "$mode" in
picture)
  start
  wait_for_picture 20000
  [ "$width" = 960 ] && [ "$height" = 720 ] || fail "window is ${width}x${height}, not 960x720"
  echo "ok: 960x720 window shows the show ($lit lit pixels)"

  # 1200 x 600 holds an 800 x 600 picture with black bars of 200 columns left and right.
  xdotool windowmove "$wid" 0 0
  xdotool windowsize "$wid" 1200 600
  sleep 0.5
  wait_for_picture 5000
  [ "$width" = 1200 ] && [ "$height" = 600 ] || fail "resize gave ${width}x${height}"
  [ "$left" -ge 199 ] && [ "$right" -le 1000 ] || fail "picture spills into the bars: $left..$right"
  echo "ok: resized to 1200x600, picture within columns $left..$right"

  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool key F12
  for _ in $(seq 1 50); do grep -q '^saved glimbor-.*\.png$' out.txt && break; sleep 0.1; done
  shot=$(sed -n 's/^saved //p' out.txt | head -1)
  [ -n "$shot" ] && [ -f "$shot" ] || fail "F12 saved no screenshot: $(cat out.txt)"
  size=$(od -An -tu1 -j16 -N8 "$shot" | tr -s ' ')
  [ "$size" = " 0 0 1 64 0 0 0 200" ] || fail "screenshot is not 320x200: $size"
  echo "ok: F12 saved $shot (320x200)"

  "$probe" close "$wid"
  expect_clean_exit "closing the window"
  ;;
signals)
  for signal in TERM INT; do
    start
    sleep 1
    kill -"$signal" "$pid"
    expect_clean_exit "SIG$signal"
  done
  ;;
escape)
  start
  sleep 1
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool keydown Escape
  expect_clean_exit "holding Escape"
  xdotool keyup Escape
  ;;
stats)
  for pacing in exact vsync blend; do
    passed=
    for attempt in 1 2 3; do
      "$glimbor" --no-sound --max-seconds 3 --stats --pacing "$pacing" "$@" > out.txt 2> err.txt ||
        fail "--pacing $pacing: exit status $?: $(cat err.txt)"
      first=$(sed -n 's/^first picture: \([0-9]*\) ms.*/\1/p' out.txt)
      read -r presents mean largest < <(sed -n \
        's/^presents: \([0-9]*\), interval mean \([0-9.]*\) ms.*largest \([0-9.]*\) ms$/\1 \2 \3/p' out.txt)
      [ -n "$first" ] && [ -n "$largest" ] || fail "--pacing $pacing: no report: $(cat out.txt)"
      [ "$presents" -gt 100 ] || fail "--pacing $pacing: only $presents presents"
      # Two refreshes of the display (vsync, blend) or of the show (exact).
      if awk -v f="$first" -v m="$mean" -v l="$largest" 'BEGIN { exit !(f < 100 && l <= 2 * m + 1) }'
      then
        passed=1
        break
      fi
      echo "try $attempt of --pacing $pacing: first picture $first ms, largest interval $largest ms"
    done
    [ -n "$passed" ] || fail "--pacing $pacing: $(tr '\n' ' ' < out.txt)"
    echo "ok: --pacing $pacing: first picture $first ms, intervals $mean ms, largest $largest ms"
  done
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
