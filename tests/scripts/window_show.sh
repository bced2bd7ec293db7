#!/bin/bash
# The show in a window under Xvfb: run by window_show.cmake through with_xvfb.sh as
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
# MODE stats:   each pacing's --stats report has every figure, presents were made, the first
#               picture arrived and the pacing is the one asked for. How fast is measured by
#               make bench, not here.
# Each step waits for what the program reports on --events (the prompt shown, a scene's first
# frame presented, paused, ...) with a generous timeout, never for a guess of how long
# start-up takes; where real time must pass, the time that passed is measured.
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

. "$(dirname "$0")/lib/window_events.sh"

start() {
  start_with_sound --no-sound "$@"
}

# The dummy audio driver answers as a sound device. A job started in the background here has
# SIGINT ignored, which the program keeps: the signals test needs the default.
start_with_sound() {
  new_events
  env --default-signal=INT "$glimbor" --events events.txt "$@" > out.txt 2> err.txt &
  pid=$!
  wid=$("$probe" wait glimbor "$timeout_s") || fail "no window appeared: $(cat err.txt)"
}

focus() {
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}

# Seconds between two event times, as a whole number of milliseconds.
ms_between() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'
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

# Samples the window until the test holds; sets width height left top right bottom lit.
# picture_until 'TEST' WHAT
picture_until() {
  local deadline=$((SECONDS + timeout_s))
  while :; do
    read -r width height left top right bottom lit < <("$probe" picture "$wid")
    eval "$1" && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "$2 (${width}x$height, $lit lit pixels)"
    sleep 0.05
  done
}

# Samples the window's colours until the test holds; sets red green blue hash.
colours_until() {
  local deadline=$((SECONDS + timeout_s))
  while :; do
    read -r red green blue hash < <("$probe" colours "$wid")
    eval "$1" && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "$2 (mean $red $green $blue)"
    sleep 0.05
  done
}

case "$mode" in
picture)
  start
  wait_event 'show [0-9]+'
  picture_until '[ "${lit:-0}" -gt 20000 ]' "the window stayed dark"
  [ "$width" = 960 ] && [ "$height" = 720 ] || fail "window is ${width}x${height}, not 960x720"
  echo "ok: 960x720 window shows the show ($lit lit pixels)"

  # 1200 x 600 holds an 800 x 600 picture with black bars of 200 columns left and right.
  xdotool windowmove "$wid" 0 0
  xdotool windowsize "$wid" 1200 600
  picture_until '[ "$width" = 1200 ] && [ "$height" = 600 ] && [ "${lit:-0}" -gt 5000 ] &&
                 [ "$left" -ge 199 ] && [ "$right" -le 1000 ]' \
    "the resized window does not hold the picture within its bars"
  echo "ok: resized to 1200x600, picture within columns $left..$right"

  focus
  xdotool key F12
  deadline=$((SECONDS + timeout_s))
  until grep -q '^saved glimbor-.*\.png$' out.txt || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.05
  done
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
    wait_event 'show [0-9]+'
    kill -"$signal" "$pid"
    expect_clean_exit "SIG$signal"
    tail -n 1 events.txt | grep -q ' ended 0$' || fail "no 'ended 0' after SIG$signal"
  done
  ;;
escape)
  start --no-prompt --json hold.json
  wait_event 'scene opening [0-9]+'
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
  wait_event 'scene opening [0-9]+'
  focus
  xdotool key Escape
  wait_event 'scene cube [0-9]+'
  cube_from=$SECONDS
  # Had the tap reached the cube's check too, the credits would follow at once.
  sleep 2
  "$probe" close "$wid"
  expect_clean_exit "closing the window after a tap"
  waited=$((SECONDS - cube_from))
  read -r first second rest <<< "$(json_names tap.json)"
  read -r opening cube rest_seconds <<< "$(json_seconds tap.json)"
  [ "$first $second" = "opening cube" ] && [ -z "$rest" ] ||
    fail "after a tap the scenes were: $first $second $rest"
  awk -v o="$opening" -v c="$cube" 'BEGIN { exit !(o < 20 && c >= 1) }' ||
    fail "the opening ran $opening s, the cube $cube s (closed after about $waited s)"
  echo "ok: the tap ended the opening after $opening s; the cube ran $cube s"
  ;;
seek)
  start_with_sound --no-prompt --start title_fire
  wait_event 'show [0-9]+'
  wait_event 'scene title_fire [0-9]+'
  # The title fire grows out of black into green and cyan flames; the scenes before it are
  # bright white and blue.
  colours_until '[ "${red:-0}" -gt 2 ] || [ "${green:-0}" -ge 4 ] || [ "${blue:-0}" -ge 4 ]' \
    "the title fire never shows"
  [ "${red:-0}" -le 2 ] && [ "${green:-0}" -gt "${blue:-0}" ] ||
    fail "the first picture (mean $red $green $blue) is not the title fire"
  echo "ok: --start title_fire: the title fire (mean $red $green $blue) ${event_at} s after start-up"
  "$probe" close "$wid"
  expect_clean_exit "closing the window"
  # The show ends at 195.9 s: a start after that shows nothing of it.
  timeout "$timeout_s" "$glimbor" --no-sound --no-prompt --start 300 > out.txt 2> err.txt
  rc=$?
  [ "$rc" = 1 ] || fail "--start 300: status $rc"
  grep -qF "glimbor: the show ended before it reached --start" err.txt ||
    fail "--start 300: $(cat err.txt)"
  ;;
pause)
  start_with_sound --no-prompt --start cube
  wait_event 'scene cube [0-9]+'
  focus
  xdotool key space
  wait_event 'paused [0-9]+'
  read -r _ _ _ before < <("$probe" colours "$wid")
  title_before=$(xdotool getwindowname "$wid")
  ticks_before=$(cpu_ticks)
  paused_from=$(date +%s%N)
  sleep 2
  read -r _ _ _ after < <("$probe" colours "$wid")
  title_after=$(xdotool getwindowname "$wid")
  ticks_after=$(cpu_ticks)
  paused_ms=$((($(date +%s%N) - paused_from) / 1000000))
  [ "$before" = "$after" ] || fail "the picture moved while paused"
  case "$title_before" in *"paused at position"*) ;; *) fail "paused title: $title_before" ;; esac
  [ "$title_before" = "$title_after" ] || fail "the music moved: $title_before, $title_after"
  echo "ok: paused: the picture and '$title_after' stand still," \
       "$((ticks_after - ticks_before)) clock ticks of processor time in $paused_ms ms"
  xdotool key space
  wait_event 'resumed'
  colours_until '[ "$hash" != "$after" ]' "the picture stands still after resuming"
  deadline=$((SECONDS + timeout_s))
  until [ "$(xdotool getwindowname "$wid")" = glimbor ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the title still says paused"
    sleep 0.05
  done
  echo "ok: Space goes on"
  "$probe" close "$wid"
  expect_clean_exit "closing the window"
  if [ -s err.txt ]; then fail "standard error: $(cat err.txt)"; fi
  ;;
keys)
  start_with_sound --no-prompt --start credits --json keys.json
  wait_event 'scene credits [0-9]+'
  focus
  # Page Up within a scene's first second goes back to the scene before, later to the start of
  # the same scene; the program says where it was when the key came.
  xdotool key Prior
  wait_event 'seek [a-z_:0-9]+ [0-9.]+'
  read -r _ to into <<< "$event"
  expected=$(awk -v t="$into" 'BEGIN { print (t < 1 ? "cube" : "credits") }')
  [ "$to" = "$expected" ] || fail "Page Up $into s into the credits went to $to"
  wait_event "scene $to [0-9]+"
  scene_at=$event_at
  # More than a second into the scene: Page Up goes to its own start.
  sleep 1.2
  xdotool key minus plus Prior
  wait_event 'seek [a-z_:0-9]+ [0-9.]+'
  read -r _ again into_again <<< "$event"
  awk -v t="$into_again" 'BEGIN { exit !(t >= 1) }' ||
    fail "Page Up came only $into_again s into $to after 1.2 s"
  [ "$again" = "$to" ] || fail "Page Up $into_again s into $to went to $again"
  wait_event "scene $to [0-9]+"
  xdotool key n  # the next scene
  wait_event 'scene [a-z_]+ [0-9]+'
  read -r _ next _ <<< "$event"
  xdotool key Home  # the show from its start
  wait_event 'seek opening [0-9.]+'
  wait_event 'scene opening [0-9]+'
  "$probe" close "$wid"
  expect_clean_exit "closing the window"
  names=$(json_names keys.json)
  [ "$names" = "credits $to $to $next opening " ] || fail "the keys played: $names"
  [ "$next" = "$(awk -v t="$to" 'BEGIN { print (t == "cube" ? "credits" : "haired_font") }')" ] ||
    fail "N after $to played $next"
  if [ -s err.txt ]; then fail "standard error: $(cat err.txt)"; fi
  echo "ok: Page Up, N and Home played $names"
  ;;
prompt)
  start --start circle_transition:2
  wait_event 'prompt'
  prompt_at=$event_at
  read -r _ _ _ _ _ _ lit < <("$probe" picture "$wid")
  [ "${lit:-0}" -gt 0 ] && [ "$lit" -lt 20000 ] || fail "no text screen first ($lit lit pixels)"
  echo "ok: the window shows the text screen first ($lit lit pixels)"
  wait_event 'show [0-9]+'
  show_at=$event_at
  wait_event 'restored'
  restored_at=$event_at
  read -r _ _ _ _ _ _ lit < <("$probe" picture "$wid")
  [ "${lit:-0}" -gt 0 ] && [ "$lit" -lt 20000 ] || fail "no text screen after ($lit lit pixels)"
  expect_clean_exit "the show's own end"
  wait_event 'ended 0'
  before=$(ms_between "$prompt_at" "$show_at")
  after=$(ms_between "$restored_at" "$event_at")
  # A second of prompt before the show, two seconds of the restored screen after it.
  [ "$before" -ge 900 ] && [ "$after" -ge 1900 ] ||
    fail "the prompt showed $before ms before the show and $after ms after it"
  echo "ok: the prompt showed $before ms before the show and $after ms after it"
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
    "$glimbor" --no-sound --no-prompt --max-seconds 2 --stats --pacing "$pacing" "$@" \
      > out.txt 2> err.txt || fail "--pacing $pacing: exit status $?: $(cat err.txt)"
    grep -qx "pacing: $pacing (as asked)" out.txt || fail "--pacing $pacing: $(cat out.txt)"
    read -r presents mean spread largest < <(sed -n 's/^presents: \([0-9]*\), interval mean \([0-9.]*\) ms, spread \([0-9.]*\) ms, largest \([0-9.]*\) ms$/\1 \2 \3 \4/p' out.txt)
    [ -n "${largest:-}" ] || fail "--pacing $pacing: no present figures: $(cat out.txt)"
    [ "$presents" -gt 0 ] || fail "--pacing $pacing: no presents"
    read -r shown dropped repeated blended < <(sed -n 's/^frames: shown \([0-9]*\), dropped \([0-9]*\), repeated \([0-9]*\), blended \([0-9]*\)$/\1 \2 \3 \4/p' out.txt)
    [ -n "${blended:-}" ] && [ "$shown" -gt 0 ] || fail "--pacing $pacing: no frame counts: $(cat out.txt)"
    # Only blend mixes frames. (On a loaded machine any pacing may drop a frame that came late.)
    case $pacing in
      blend) [ "$blended" -gt 0 ] || fail "blend mixed no frames" ;;
      *) [ "$blended" = 0 ] || fail "$pacing mixed frames" ;;
    esac
    grep -qE '^first picture: [1-9][0-9]* ms after the start$' out.txt ||
      fail "--pacing $pacing: no first picture: $(cat out.txt)"
    grep -qE '^pictures seen [0-9.]+ ms after their field starts, sound heard ' out.txt ||
      fail "--pacing $pacing: no delays: $(cat out.txt)"
    grep -qE "^clock: (kept a virtual run's time throughout|fell behind the wall clock [1-9][0-9]* times)$" out.txt ||
      fail "--pacing $pacing: no clock line: $(cat out.txt)"
    grep -qE '^processor: [0-9.]+ s over [0-9.]+ s, [0-9.]+ % of a core$' out.txt ||
      fail "--pacing $pacing: no processor share: $(cat out.txt)"
    echo "ok: --pacing $pacing: $(tr '\n' ' ' < out.txt)"
  done
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
