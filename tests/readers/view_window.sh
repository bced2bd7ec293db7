#!/bin/sh
# Starts glimbor-view on a model under Xvfb, switches the render mode and turns it with keys,
# checks the window shows a picture that changes, and quits with Q; the viewer must exit 0.
#   view_window.sh VIEWER MODEL
set -eu
viewer=$1
model=$2
if [ -z "${GLIMBOR_VIEW_IN_XVFB:-}" ]; then
  GLIMBOR_VIEW_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
# The X and D-Bus client libraries keep allocations to the end of the process; under
# LeakSanitizer those are not the viewer's leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_AUDIODRIVER=dummy "$viewer" "$model" >"$work/out.txt" 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --name "glimbor-view" | head -n 1)
sleep 1
xdotool key --window "$window" 1 Right Right
sleep 0.5
xwd -root -silent >"$work/a.xwd"
sleep 0.5
xwd -root -silent >"$work/b.xwd"
# A turning model: two screenshots half a second apart differ.
if cmp -s "$work/a.xwd" "$work/b.xwd"; then
  echo "the window shows no turning model"
  kill "$pid"
  exit 1
fi
# The viewer closes its window on the press, so only the press is sent.
xdotool keydown --window "$window" q || true
status=0
timeout 10 tail --pid="$pid" -f /dev/null || status=$?
wait "$pid" || status=$?
cat "$work/out.txt"
exit "$status"
