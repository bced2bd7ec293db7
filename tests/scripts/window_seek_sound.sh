#!/bin/bash
# The music after a seek in the window is the show's music: run under with_xvfb.sh as
#   window_seek_sound.sh GLIMBOR PROBE WORKDIR
# A private PulseAudio server (a null sink as the default) takes the window's sound and its
# monitor is recorded. The show starts at 2 s, Home runs it again from its start, and the
# recording must hold stretches of the headless WAV's opening sample for sample: a run after
# the first once played the samples decoded twice.
set -u
glimbor=$1 probe=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
python=$(command -v /usr/bin/python3 || command -v python3)
. "$here/lib/window_events.sh"

server=$(mktemp -d)
server_pid= recorder=
cleanup() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$recorder" ] && kill "$recorder" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$server"
}
trap cleanup EXIT

# The window's stereo separation, so that the reference is mixed the same way.
separation=60
"$glimbor" --headless --no-prompt --until 4 --separation $separation --wav reference.wav \
  > headless.txt 2>&1 || fail "the headless run failed: $(cat headless.txt)"

. "$here/lib/private_pulse.sh"
start_private_pulse "$server" seek
status=$?
server_pid=$pulse_pid
[ $status -eq 0 ] || fail "PulseAudio did not start: $(cat "$server/pulseaudio.log")"
unset SDL_AUDIODRIVER
parec -d seek.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 > capture.raw &
recorder=$!

new_events
"$glimbor" --events events.txt --no-prompt --start 2 --until 4 > out.txt 2> err.txt &
pid=$!
wid=$("$probe" wait glimbor "$timeout_s") || fail "no window appeared: $(cat err.txt)"
wait_event 'show [0-9]+'
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key Home
wait_event 'seek [a-z_:0-9]+ [0-9.]+'
# The run from the start (a machine the system keeps waiting past a refresh presents the newest
# of the fields it missed, so not always field 0).
wait_event 'seeked [0-9]'
expect_clean_exit "the run from the start reaching --until"
# The last of the music is still on its way through the server: half a second more recorded.
bytes_per_second=$((44100 * 4))
wanted=$(($(stat -c %s capture.raw) + bytes_per_second / 2))
deadline=$((SECONDS + timeout_s))
while [ "$(stat -c %s capture.raw)" -lt "$wanted" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the recording of the sink stopped growing"
  sleep 0.05
done
kill "$recorder" && wait "$recorder" 2>/dev/null
recorder=

"$python" - reference.wav capture.raw <<'PY' || fail "the music after the seek is not the show's"
import sys
import numpy as np
RATE = 44100
reference = np.fromfile(sys.argv[1], dtype="<i2")[22:].reshape(-1, 2)
capture = np.fromfile(sys.argv[2], dtype="<i2").reshape(-1, 2)
first = int(np.argmax(reference.any(axis=1)))
# Twentieths of a second from 0.3 s to 1.9 s into the music: before 2 s, so only the second run
# plays them. A loaded machine may let the sound server skip now and then: one whole stretch
# found sample for sample shows the run's music; samples decoded twice match none.
length = RATE // 20
found = 0
for start in range(first + RATE * 3 // 10, first + RATE * 19 // 10, length):
    piece = reference[start:start + length]
    if not piece.any():
        continue
    candidates = np.nonzero(capture[:, 0] == piece[0, 0])[0]
    found += any(np.array_equal(capture[i:i + length], piece) for i in candidates
                 if i + length <= len(capture))
print(f"captured {len(capture) / RATE:.2f} s; {found} of 32 stretches of the reference's "
      "0.3-1.9 s found sample for sample")
sys.exit(0 if found else 1)
PY
echo "ok: the music after Home is the show's, sample for sample"
