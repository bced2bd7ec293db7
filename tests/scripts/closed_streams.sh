#!/bin/bash
# The programs with standard output closed (`>&-`), run by closed_streams.cmake on an X server
# of its own as
#   closed_streams.sh GLIMBOR GLIMBOR_VIEW MODEL WORKDIR
# Descriptor 1 would otherwise go to the first file or connection opened (the X connection, an
# output file): the window and the viewer end as asked, their files hold only their own
# contents. A window run that fails leaves its --json target as it was.
set -u
glimbor=$1 viewer=$2 model=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export SDL_AUDIODRIVER=dummy
# The display libraries SDL loads keep allocations to the end (see window_show.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
timeout_s=120
. "$(dirname "$0")/lib/window_events.sh"

is_json() { python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$1"; }

# The window ends by itself, and its summary is the JSON alone.
"$glimbor" --no-sound --no-prompt --max-seconds 2 --json s.json --events events.txt >&- \
  2> err.txt &
pid=$!
wait_exit "the window with --max-seconds 2"
[ "$status" = 0 ] || fail "window: status $status: $(cat err.txt)"
is_json s.json || fail "s.json holds more than the summary: $(head -c 200 s.json)"
grep -qE '^[0-9.]+ ended 0$' events.txt || fail "events: $(cat events.txt)"
echo "ok: the window ends with standard output closed"

# ... and takes SIGTERM.
new_events
"$glimbor" --no-sound --no-prompt --events events.txt >&- 2> err.txt &
pid=$!
wait_event "show [0-9]+"
kill -TERM "$pid"
wait_exit "SIGTERM to the window"
[ "$status" = 0 ] || fail "window after SIGTERM: status $status: $(cat err.txt)"
echo "ok: SIGTERM ends the window with standard output closed"

# A window run that fails writes no summary.
printf KEEP > kept.json
"$glimbor" --no-sound --no-prompt --start 300 --json kept.json >&- 2> err.txt &
pid=$!
wait_exit "the window with --start 300"
[ "$status" = 1 ] || fail "--start 300: status $status"
[ "$(cat kept.json)" = KEEP ] || fail "--start 300 replaced kept.json: $(cat kept.json)"
echo "ok: a failed window run leaves its --json target"

# The viewer's window opens, and Q closes it.
"$viewer" "$model" >&- 2> err.txt &
pid=$!
window=$(timeout "$timeout_s" xdotool search --sync --name "glimbor-view" | head -n 1)
[ -n "$window" ] || fail "no viewer window: $(cat err.txt)"
xdotool keydown --window "$window" q || true
wait_exit "Q in the viewer"
[ "$status" = 0 ] || fail "viewer: status $status: $(cat err.txt)"
echo "ok: the viewer's window works with standard output closed"

# Its picture file is a PNG alone (the reader's lines would have gone first).
"$viewer" --png out.png "$model" >&- 2> err.txt || fail "viewer --png: status $?: $(cat err.txt)"
[ "$(head -c 4 out.png | tail -c 3)" = PNG ] || fail "out.png starts with: $(head -c 40 out.png)"
echo "ok: the viewer's picture with standard output closed"
