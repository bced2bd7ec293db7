#!/bin/bash
# Runs a command on an X server of its own: with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...].
# Xvfb picks a free display number itself (-displayfd), so tests may run side by side; the
# server ends with the command, whatever the command's end.
set -u
screen=$1
shift
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo_dir/display" \
  >"$fifo_dir/log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$fifo_dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# The server writes its display number once it takes connections.
if ! read -r -t 60 number <"$fifo_dir/display"; then
  echo "FAIL: Xvfb did not start: $(cat "$fifo_dir/log")"
  exit 1
fi
export DISPLAY=":$number"
"$@"
