# Shared (sourced) by the test and the benchmark that listen to the window: a PulseAudio server
# of their own with a null sink as the default, reached through a socket in a folder of the
# caller's, so that nothing depends on a sound server of the machine's.

# start_private_pulse DIR SINK: starts the server (its process in pulse_pid, its log in
# DIR/pulseaudio.log), points the clients of this shell at it and returns once it answers;
# 1 when it does not within timeout_s seconds (default 90).
start_private_pulse() {
  local dir=$1 sink=$2 deadline
  mkdir -p "$dir"
  cat > "$dir/server.pa" <<PA
load-module module-null-sink sink_name=$sink rate=44100 format=s16le channels=2
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
set-default-sink $sink
PA
  export HOME=$dir XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir PULSE_SERVER=unix:$dir/native
  unset PULSE_LATENCY_MSEC
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F "$dir/server.pa" \
    > "$dir/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  deadline=$((SECONDS + ${timeout_s:-90}))
  until pactl info > /dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
  # 0 dB: the sink's monitor then carries the mixed samples unchanged.
  pactl set-sink-volume "$sink" 100%
}
