#!/bin/sh
# Starts glimbor-view on a model under Xvfb, switches the render mode and turns it with keys,
# checks the window shows a picture that changes, and quits with Q; the viewer must exit 0.
#   view_window.sh VIEWER MODEL
set -eu
viewer=$1
model=$2
if [ -z "${GLIMBOR_VIEW_IN_XVFB:-}" ]; then
  GLIMBOR_VIEW_IN_XVFB=1 exec "$(dirname "$0")/../scripts/with_xvfb.sh" 1024x768x24 "$0" "$@"
fi
# The X and D-Bus client libraries keep allocations to the end of the process; under
# LeakSanitizer those are not the viewer's leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_AUDIODRIVER=dummy "$viewer" "$model" >"$work/out.txt" 2>&1 &
pid=$!
window=$(timeout 90 xdotool search --sync --name "glimbor-view" | head -n 1)
xdotool key --window "$window" 1 Right Right
# A turning model: the screen keeps changing (a picture that appears and stands still changes
# it once). Looked at until it has, for as long as a loaded machine may need.
xwd -root -silent >"$work/a.xwd"
turned=
changes=0
for _ in $(seq 1 900); do
  xwd -root -silent >"$work/b.xwd"
  if ! cmp -s "$work/a.xwd" "$work/b.xwd"; then
    changes=$((changes + 1))
    mv "$work/b.xwd" "$work/a.xwd"
  fi
  if [ "$changes" -ge 3 ]; then
    turned=1
    break
  fi
  sleep 0.1
done
if [ -z "$turned" ]; then
  echo "the window shows no turning model"
  kill "$pid"
  exit 1
fi
# The viewer closes its window on the press, so only the press is sent.
xdotool keydown --window "$window" q || true
status=0
timeout 90 tail --pid="$pid" -f /dev/null || status=$?
wait "$pid" || status=$?
cat "$work/out.txt"
exit "$status"
