#!/bin/bash
# The show in a window under Xvfb: run by window_show.cmake inside xvfb-run as
#   window_show.sh MODE GLIMBOR PROBE WORKDIR [GLIMBOR OPTIONS...]
# MODE picture: the window shows the show at 4:3 (also after a resize), F12 saves a 320x200
#               PNG, and closing the window ends the show with status 0.
# MODE signals: SIGTERM and SIGINT end the show with status 0.
# MODE escape:  holding the Escape key ends the show with status 0, skipping the other scenes.
# MODE tap:     a tap of Escape in the opening ends the opening; the cube plays on.
# MODE seek:    --start title_fire shows the title fire first; a start after the show's end
#               fails.
# MODE pause:   Space stops picture and music and goes on again.
# MODE keys:    Page Up, N and Home move through the show as the summary shows.
# MODE prompt:  the DOS prompt before and after the show.
# MODE no_sound: with no sound device, one line says so and the show plays silently.
# MODE stats:   each pacing's --stats report: the first picture within 100 ms of the start
#               (GLIMBOR_STARTUP_GOAL_MS, 0: unchecked), no interval between presents above two
#               display refreshes. Real time on a shared machine: a run the scheduler held up is
#               no evidence, so each gets three tries.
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
  start_with_sound --no-sound "$@"
}

# The dummy audio driver answers as a sound device.
start_with_sound() {
  started=$(date +%s%N)
  "$glimbor" "$@" > out.txt 2> err.txt &
  pid=$!
  wid=$("$probe" wait glimbor 20) || fail "no window appeared: $(cat err.txt)"
}

focus() {
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}

# Milliseconds since start.
elapsed_ms() {
  echo $((($(date +%s%N) - started) / 1000000))
}

# The scene names and the seconds of a JSON summary, space-separated.
json_names() {
  grep -o '"name": "[a-z_]*"' "$1" | sed 's/.*: "\(.*\)"/\1/' | tr '\n' ' '
}
json_seconds() {
  grep -o '"seconds": [0-9.]*' "$1" | sed 's/.*: //' | tr '\n' ' '
}

# The process's processor time so far, in clock ticks.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$pid/stat"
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
  start --no-prompt --json hold.json
  sleep 1
  focus
  xdotool keydown Escape
  expect_clean_exit "holding Escape"
  xdotool keyup Escape
  names=$(json_names hold.json)
  [ "$names" = "opening " ] || fail "holding Escape in the opening played: $names"
  echo "ok: the hold skipped every scene after the opening"
  ;;
tap)
  start_with_sound --no-prompt --json tap.json
  wait_for_picture 20000
  sleep 1
  focus
  xdotool key Escape
  sleep 3
  "$probe" close "$wid"
  expect_clean_exit "closing the window after a tap"
  read -r first second rest <<< "$(json_names tap.json)"
  read -r opening cube rest <<< "$(json_seconds tap.json)"
  [ "$first $second" = "opening cube" ] || fail "after a tap the scenes were: $first $second $rest"
  awk -v o="$opening" -v c="$cube" 'BEGIN { exit !(o < 20 && c >= 2) }' ||
    fail "the opening ran $opening s, the cube $cube s"
  echo "ok: the tap ended the opening after $opening s; the cube ran $cube s"
  ;;
seek)
  start_with_sound --no-prompt --start title_fire
  # The title fire grows out of black into green and cyan flames; the scenes before it are
  # bright white and blue.
  for _ in $(seq 1 200); do
    read -r red green blue hash < <("$probe" colours "$wid")
    [ "${red:-0}" -gt 2 ] || [ "${green:-0}" -ge 4 ] || [ "${blue:-0}" -ge 4 ] && break
    sleep 0.05
  done
  shown=$(elapsed_ms)
  [ "${red:-0}" -le 2 ] && [ "${green:-0}" -gt "${blue:-0}" ] ||
    fail "the first picture (mean $red $green $blue) is not the title fire"
  echo "ok: --start title_fire: the title fire (mean $red $green $blue) $shown ms after start-up"
  "$probe" close "$wid"
  expect_clean_exit "closing the window"
  # The show ends at 195.9 s: a start after that shows nothing of it.
  timeout 20 "$glimbor" --no-sound --no-prompt --start 300 > out.txt 2> err.txt
  rc=$?
  [ "$rc" = 1 ] || fail "--start 300: status $rc"
  grep -qF "glimbor: the show ended before it reached --start" err.txt ||
    fail "--start 300: $(cat err.txt)"
  ;;
pause)
  start_with_sound --no-prompt --start cube
  wait_for_picture 20000
  focus
  xdotool key space
  sleep 0.3
  read -r _ _ _ before < <("$probe" colours "$wid")
  title_before=$(xdotool getwindowname "$wid")
  ticks_before=$(cpu_ticks)
  sleep 2
  ticks_after=$(cpu_ticks)
  read -r _ _ _ after < <("$probe" colours "$wid")
  title_after=$(xdotool getwindowname "$wid")
  [ "$before" = "$after" ] || fail "the picture moved while paused"
  case "$title_before" in *"paused at position"*) ;; *) fail "paused title: $title_before" ;; esac
  [ "$title_before" = "$title_after" ] || fail "the music moved: $title_before, $title_after"
  echo "ok: paused: the picture and '$title_after' stand still," \
       "$((ticks_after - ticks_before)) clock ticks of processor time in 2 s"
  xdotool key space
  sleep 0.5
  read -r _ _ _ resumed < <("$probe" colours "$wid")
  [ "$resumed" != "$after" ] || fail "the picture stands still after resuming"
  [ "$(xdotool getwindowname "$wid")" = glimbor ] || fail "the title still says paused"
  echo "ok: Space goes on"
  "$probe" close "$wid"
  expect_clean_exit "closing the window"
  if [ -s err.txt ]; then fail "standard error: $(cat err.txt)"; fi
  ;;
keys)
  start_with_sound --no-prompt --start credits --json keys.json
  for _ in $(seq 1 200); do
    read -r red green blue hash < <("$probe" colours "$wid")
    [ "${red:-0}${green:-0}${blue:-0}" != 000 ] && break
    sleep 0.05
  done
  focus
  xdotool key Prior  # within the credits' first second: back to the cube
  sleep 3
  xdotool key minus plus Prior  # more than a second into the cube: its start again
  sleep 1.5
  xdotool key n  # the next scene
  sleep 1
  xdotool key Home  # the show from its start
  sleep 1
  "$probe" close "$wid"
  expect_clean_exit "closing the window"
  names=$(json_names keys.json)
  [ "$names" = "credits cube cube credits opening " ] || fail "the keys played: $names"
  if [ -s err.txt ]; then fail "standard error: $(cat err.txt)"; fi
  echo "ok: Page Up, N and Home played $names"
  ;;
prompt)
  start --start circle_transition:2
  read -r _ _ _ _ _ _ lit < <("$probe" picture "$wid")
  [ "${lit:-0}" -gt 0 ] && [ "$lit" -lt 20000 ] || fail "no text screen first ($lit lit pixels)"
  echo "ok: the window shows the text screen first ($lit lit pixels)"
  expect_clean_exit "the show's own end"
  took=$(elapsed_ms)
  # A second of prompt, the 0.86 s of the circle transition, two seconds of prompt.
  [ "$took" -ge 3800 ] || fail "the show with its prompts took only $took ms"
  echo "ok: with the prompts before and after, the run took $took ms"
  ;;
no_sound)
  for args in "--start circle_transition:2" "--max-seconds 0.5"; do
    # shellcheck disable=SC2086
    SDL_AUDIODRIVER=none_such start_with_sound --no-prompt $args
    expect_clean_exit "the show without a sound device ($args)"
    lines=$(wc -l < err.txt)
    [ "$lines" = 1 ] && grep -q "no sound device answered (.*); the show plays silently" err.txt ||
      fail "standard error without a sound device ($args): $(cat err.txt)"
    echo "ok: $args: $(cat err.txt)"
  done
  ;;
stats)
  for pacing in exact vsync blend; do
    passed=
    for attempt in 1 2 3; do
      "$glimbor" --no-sound --no-prompt --max-seconds 3 --stats --pacing "$pacing" "$@" > out.txt 2> err.txt ||
        fail "--pacing $pacing: exit status $?: $(cat err.txt)"
      first=$(sed -n 's/^first picture: \([0-9]*\) ms.*/\1/p' out.txt)
      read -r presents mean largest < <(sed -n \
        's/^presents: \([0-9]*\), interval mean \([0-9.]*\) ms.*largest \([0-9.]*\) ms$/\1 \2 \3/p' out.txt)
      [ -n "$first" ] && [ -n "$largest" ] || fail "--pacing $pacing: no report: $(cat out.txt)"
      [ "$presents" -gt 100 ] || fail "--pacing $pacing: only $presents presents"
      # Two refreshes of the display (vsync, blend) or of the show (exact).
      goal=${GLIMBOR_STARTUP_GOAL_MS:-100}  # 0: not checked
      if awk -v f="$first" -v g="$goal" -v m="$mean" -v l="$largest" \
        'BEGIN { exit !((g == 0 || f < g) && l <= 2 * m + 1) }'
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
