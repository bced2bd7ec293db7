#!/bin/bash
# Picture against sound in the window, measured from outside the program as a person watching
# and listening meets it:
#   bench/av_sync.sh GLIMBOR [--pacing MODE] [--until SECONDS] [--runs N] [--keep DIR]
#                    [--probe AV_SYNC_PROBE] [--grab-rate N]
# A private PulseAudio server (a null sink as the default, its native socket in a temporary
# folder) and a private Xvfb carry the show; one ffmpeg process grabs the screen at 1000
# pictures a second and records the sink's monitor, both stamped by one clock (-copyts). A
# headless run of the same stretch gives the reference: its WAV (the window's stereo
# separation) and its pictures. bench/av_sync.py finds each marked picture change and its note
# in both and prints, per event, the picture's time minus the note's, then a summary line.
# With --probe, each run plays the rig's reference source (tests/scripts/av_sync_probe.cpp: fills
# of the screen and clicks whose moments the X server and the sound server tell) into the same
# grab and recording before the show and after it; the rig's own delays found there are taken
# from the show's figures.
# Everything started here is stopped again, and the temporary folder removed (unless --keep).
set -u
glimbor=$1
shift
pacing=auto until=196 runs=1 keep="" probe="" grab_rate=1000
while [ $# -gt 0 ]; do
  case $1 in
    --pacing) pacing=$2; shift 2 ;;
    --until) until=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --grab-rate) grab_rate=$2; shift 2 ;;
    *) echo "av_sync.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, which has python3-numpy, before any other on the path.
python=$(command -v /usr/bin/python3 || command -v python3)
# The window's default stereo separation: the reference is mixed the same way.
separation=60
# A change is placed between the grab that shows it and the one before: within half a
# millisecond at the default 1000 a second. A grab of the whole show then takes some 4 GB; each
# run's is removed once measured.
# The picture as grabbed, reduced for the analysis (the window is 960 x 720 at 4:3).
analysis_size=160x120

work=$(mktemp -d) || exit 1
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  if [ -n "$keep" ]; then
    mkdir -p "$keep" && cp -r "$work"/. "$keep"/
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "av_sync: $*" >&2; exit 1; }

# Waits (up to a generous timeout) until the command succeeds.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "$what did not come up"
}

# Whether the sink's queue (its latency, in microseconds) is below $1.
sink_queue_below() {
  local usec
  usec=$(LC_ALL=C pactl list sinks | sed -n 's/^[[:space:]]*Latency: \([0-9]*\) usec.*/\1/p' | head -n 1)
  [ -n "$usec" ] && [ "$usec" -lt "$1" ]
}
settled_usec=50000
# How long the reference source plays: some thirty fills and clicks.
probe_seconds=8
# Plays the rig's reference source into the grab and the recording; its log is NAME.txt, passed
# to the analysis.
play_reference_source() {
  "$probe" $probe_seconds > "$work/$1.txt" 2> "$work/$1.err" ||
    fail "the rig's reference source failed: $(cat "$work/$1.err")"
  rig+=(--rig "$work/$1.txt")
}

# --- the sound server: a null sink as the default, reached through a socket of our own ---
. "$here/../tests/scripts/lib/private_pulse.sh"
start_private_pulse "$work/home" avsync
status=$?
pids+=("$pulse_pid")
[ $status -eq 0 ] || fail "PulseAudio did not come up: $(cat "$work/home/pulseaudio.log")"

# --- the X server ---
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 960x720x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=$(head -n 1 "$work/display")
[ -n "$display" ] || fail "Xvfb gave no display"
export DISPLAY=:$display

# --- the reference: the same stretch headless, its sound and its pictures ---
"$glimbor" --headless --no-prompt --until "$until" --separation $separation \
  --wav "$work/reference.wav" --record "$work/reference.mkv" --record-scale 1 \
  > "$work/headless.txt" 2>&1 || fail "the headless run failed: $(tail -n 3 "$work/headless.txt")"

status=0
for run in $(seq "$runs"); do
  capture=$work/capture-$run.nut
  # One process, one clock: the screen and the sink's monitor. The pictures are reduced to
  # grey on the way, which keeps the file small. Long input queues: the grab must never wait
  # for the muxer, which waits for the sound's packets (10 ms each) to interleave them.
  ffmpeg -nostdin -hide_banner -loglevel error -copyts \
    -thread_queue_size 4096 -f x11grab -draw_mouse 0 -framerate $grab_rate -video_size 960x720 -i "$DISPLAY" \
    -thread_queue_size 4096 -f pulse -sample_rate 44100 -channels 2 -fragment_size 1764 \
    -i avsync.monitor \
    -map 0:v -vf "scale=$analysis_size:flags=area,format=gray" -c:v rawvideo \
    -map 1:a -c:a pcm_s16le -f nut "$capture" > "$work/ffmpeg-$run.log" 2>&1 &
  ffmpeg_pid=$!
  pids+=($ffmpeg_pid)
  # The grab is under way once its file has grown. An idle null sink renders up to two seconds
  # ahead; once a stream records its monitor the sink keeps only that stream's 10 ms, but what
  # it rendered before plays out first. The show starts once it has: its sound then goes out
  # as it would to a device already running.
  for _ in $(seq 200); do
    [ "$(stat -c %s "$capture" 2>/dev/null || echo 0)" -gt 100000 ] && break
    sleep 0.1
  done
  wait_for "the sink's queue" sink_queue_below $settled_usec
  rig=()
  if [ -n "$probe" ]; then
    play_reference_source "rig-$run"
    wait_for "the sink's queue" sink_queue_below $settled_usec
  fi
  "$glimbor" --no-prompt --pacing "$pacing" --until "$until" --stats \
    > "$work/window-$run.txt" 2> "$work/window-$run.err"
  window_status=$?
  if [ -n "$probe" ] && [ $window_status -eq 0 ]; then
    wait_for "the sink's queue" sink_queue_below $settled_usec
    play_reference_source "rig-after-$run"
  fi
  kill -INT "$ffmpeg_pid"
  wait "$ffmpeg_pid"
  [ $window_status -eq 0 ] || fail "the window run ended with status $window_status: $(cat "$work/window-$run.err")"
  echo "run $run, pacing $pacing:"
  sed 's/^/  /' "$work/window-$run.txt"
  sed 's/^/  /' "$work/window-$run.err"
  "$python" "$here/av_sync.py" --reference "$work/reference.wav" \
    --reference-video "$work/reference.mkv" --capture "$capture" \
    --size $analysis_size "${rig[@]}" || status=1
  [ -n "$keep" ] || rm -f "$capture"
done
exit $status
