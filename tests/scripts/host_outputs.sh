#!/bin/bash
# How the headless runner's outputs end, run by host_outputs.cmake as
#   host_outputs.sh MODE GLIMBOR WORKDIR
# MODE hangup:     SIGHUP, SIGINT or SIGTERM in the middle of a run ends it through the show's own
#                  shutdown: status 128 + the signal, a line saying where it stopped, the WAV's
#                  header sizes filled in, the summary, a recording and a clip written.
# MODE fatal:      the other signals that end the process leave no temporary file.
# MODE failed:     a run that fails leaves every target as it was and no folder it made.
# MODE closed:     with standard output closed, nothing meant for it lands in an output file.
# MODE folder:     a writable file in a folder that is not: the message names the folder.
# MODE full_disk:  with every file limited to 1 KiB, each output that fails is named with its
#                  reason and removed; the one that fits is written; a module export likewise.
# MODE before:     an output that cannot be opened stops the run before the show starts.
# MODE stdout:     "-" writes an output to standard output; the table then goes to standard
#                  error; a full standard output, or one whose reader went away, fails the run
#                  with the reason.
# MODE fade:       a capture ended early fades out over its last 10 ms, and only there.
# MODE progress:   with standard error on a terminal the progress line goes there, by show time
#                  with the time left; standard output keeps the table alone.
set -u
mode=$1 glimbor=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

fail() { echo "FAIL: $*"; exit 1; }

# The little-endian 32-bit word at offset in a file.
le32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
# The 16-bit samples of the last stereo frame of a WAV file.
last_frame() { od -An -t d2 -j $(($(stat -c %s "$1") - 4)) -N 4 "$1" | tr -s ' '; }
# Whether a WAV file's header sizes match its length.
check_wav_sizes() {
  local size
  size=$(stat -c %s "$1")
  [ "$(le32 "$1" 4)" = $((size - 8)) ] && [ "$(le32 "$1" 40)" = $((size - 44)) ] ||
    fail "$1: header sizes $(le32 "$1" 4)/$(le32 "$1" 40) for $size bytes"
}

# Runs glimbor with the arguments, its hash lines on standard output read from a pipe: the run
# cannot finish before the signal (the show's 13728 lines do not fit a pipe), which is sent once
# the first line came. Sets status.
interrupted_run() {
  local signal=$1 pid
  shift
  [ -p lines ] || mkfifo lines
  "$@" > lines 2> err.txt &
  pid=$!
  exec 3< lines
  read -r first <&3 || fail "no hash line: $(cat err.txt)"
  kill -"$signal" "$pid"
  cat <&3 > /dev/null
  exec 3<&-
  wait "$pid"
  status=$?
  [ "$status" = $((128 + $(kill -l "$signal"))) ] ||
    fail "status $status after SIG$signal: $(cat err.txt)"
}

case $mode in
hangup)
  for signal in HUP INT TERM; do
    record=()
    [ $signal = TERM ] && record=(--record r.mkv --record-scale 1)
    [ $signal = HUP ] && record=(--record r.gif --record-scale 1)
    # A job a script starts in the background has SIGINT ignored: give it the default.
    interrupted_run $signal env --default-signal=INT "$glimbor" --headless --hashes - --wav a.wav \
      --json s.json "${record[@]}"
    grep -qE "^glimbor: interrupted by SIG$signal at [0-9.]+ s of show \(frame [0-9]+, in opening\): the captures hold the show from 0.000 s to [0-9.]+ s$" err.txt ||
      fail "no line saying where SIG$signal stopped the run: $(cat err.txt)"
    [ -f s.json ] || fail "no summary after SIG$signal"
    grep -q '"circle_transition"' s.json && fail "the show ran to its end: $(cat s.json)"
    check_wav_sizes a.wav
    [ "$(last_frame a.wav)" = " 0 0" ] || fail "the capture stops without a fade: $(last_frame a.wav)"
  done
  frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 r.mkv) || fail "the interrupted recording does not read: $(ffprobe -v error r.mkv 2>&1)"
  [ "$frames" -gt 1 ] || fail "the interrupted recording has $frames frames"
  frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 r.gif) ||
    fail "the interrupted clip does not read: $(ffprobe -v error r.gif 2>&1)"
  [ "$frames" -gt 1 ] || fail "the interrupted clip has $frames frames"
  ls -A | grep -q '\.tmp$' && fail "temporary files left: $(ls -A)"
  # Started ignoring SIGHUP (nohup), the run plays on through one to the show's end.
  [ -p lines ] || mkfifo lines
  env --ignore-signal=HUP "$glimbor" --headless --hashes - --json s.json > lines 2> err.txt &
  pid=$!
  exec 3< lines
  read -r first <&3 || fail "no hash line: $(cat err.txt)"
  kill -HUP "$pid"
  cat <&3 > /dev/null
  exec 3<&-
  wait "$pid" || fail "status $? after SIGHUP under nohup: $(cat err.txt)"
  grep -q '"circle_transition"' s.json || fail "SIGHUP under nohup ended the show: $(cat err.txt)"
  ;;
fatal)
  # No core files: the quit signal's default action dumps one.
  ulimit -c 0
  for signal in QUIT USR1 ALRM; do
    # A job in the background starts with SIGQUIT ignored: give it the default.
    interrupted_run $signal env --default-signal "$glimbor" --headless --hashes - --wav a.wav \
      --json s.json --record r.mkv --record-scale 1
    [ "$(ls -A)" = "$(printf 'err.txt\nlines')" ] || fail "left after SIG$signal: $(ls -A)"
  done
  ;;
failed)
  # Each run fails; the files it names keep their contents, the folders it made go.
  while read -r expected_status args; do
    printf KEEP > h.txt
    printf KEEP > s.json
    printf KEEP > a.wav
    # shellcheck disable=SC2086
    "$glimbor" $args > out.txt 2> err.txt
    status=$?
    [ "$status" = "$expected_status" ] || fail "status $status for $args: $(cat err.txt)"
    for file in h.txt s.json a.wav; do
      [ "$(cat $file)" = KEEP ] || fail "$args changed $file"
    done
    [ "$(ls -A)" = "$(printf 'a.wav\nerr.txt\nh.txt\nout.txt\ns.json')" ] ||
      fail "left behind by $args: $(ls -A)"
  done <<'RUNS'
1 --headless --start 300 --hashes h.txt --json s.json --wav a.wav --frames new/deep
1 --headless --frames new/deep --hashes /dev/null
1 --headless --frames new/deep --json s.json --wav missing/a.wav
2 --headless --hashes h.txt --json h.txt
2 --headless --start title_fire --until 10 --hashes h.txt
RUNS
  ;;
closed)
  # Descriptor 1 is closed: the first file opened would take it.
  "$glimbor" --headless --max-seconds 3 --json s.json >&- 2> err.txt || fail "status $?: $(cat err.txt)"
  python3 -c 'import json, sys; json.load(open(sys.argv[1]))' s.json ||
    fail "s.json holds more than the summary: $(head -c 200 s.json)"
  "$glimbor" --headless --max-seconds 3 --wav - --hashes h.txt >&- 2> err.txt ||
    fail "status $?: $(cat err.txt)"
  [ "$(grep -cvE '^[0-9]+ [0-9a-f]{16}$' h.txt)" = 0 ] || fail "h.txt holds more than hash lines"
  [ "$(wc -l < h.txt)" = 212 ] || fail "$(wc -l < h.txt) hash lines"
  "$glimbor" --headless --max-seconds 3 --hashes h.txt <&- 2>&- > out.txt || fail "status $?"
  grep -q "^frames 212," out.txt || fail "no table: $(cat out.txt)"
  ;;
folder)
  # Not as root, who may create files anywhere.
  run_as=()
  if [ "$(id -u)" = 0 ]; then
    chmod 755 .
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  mkdir ro && printf KEEP > ro/h.txt && chmod 666 ro/h.txt && chmod 555 ro
  "${run_as[@]}" "$glimbor" --headless --max-seconds 1 --hashes ro/h.txt > out.txt 2> err.txt
  status=$?
  [ "$status" = 1 ] || fail "status $status"
  grep -qF "glimbor: --hashes: cannot write ro/h.txt: cannot create a file in the folder ro: Permission denied" \
    err.txt || fail "message: $(cat err.txt)"
  [ "$(cat ro/h.txt)" = KEEP ] || fail "ro/h.txt changed"
  chmod 755 ro
  ;;
full_disk)
  # A file size limit fails writes as a full disk does (the limit's signal is ignored).
  (trap '' XFSZ; ulimit -f 1; exec "$glimbor" --headless --max-seconds 2 --hashes h.txt \
    --wav a.wav --json s.json --frames f --every 50) > out.txt 2> err.txt
  status=$?
  [ "$status" = 1 ] || fail "status $status on a full disk"
  for message in "--frames: cannot write f/frame_000050.png: File too large" \
    "--hashes: cannot write h.txt: File too large; the partial file is removed" \
    "--wav: cannot write a.wav: File too large; the partial file is removed"; do
    grep -qF -- "$message" err.txt || fail "no '$message' in: $(cat err.txt)"
  done
  [ "$(ls -A)" = "$(printf 'err.txt\nf\nout.txt\ns.json')" ] || fail "left behind: $(ls -A)"
  [ "$(ls -A f)" = frame_000000.png ] || fail "pictures left: $(ls -A f)"
  grep -q '"frames": 142' s.json || fail "summary: $(cat s.json)"
  (trap '' XFSZ; ulimit -f 1; exec "$glimbor" --export-module m.mod) 2> err.txt &&
    fail "--export-module on a full disk reported success"
  grep -qF "glimbor: cannot write m.mod: File too large" err.txt || fail "message: $(cat err.txt)"
  [ -e m.mod ] && fail "a partial m.mod is left"
  [ "$(ls -A)" = "$(printf 'err.txt\nf\nout.txt\ns.json')" ] || fail "left behind: $(ls -A)"
  ;;
before)
  "$glimbor" --headless --wav a.wav --json missing/s.json > out.txt 2> err.txt
  status=$?
  [ "$status" = 1 ] || fail "status $status"
  grep -qF "glimbor: --json: cannot write missing/s.json: No such file or directory" err.txt ||
    fail "message: $(cat err.txt)"
  [ -s out.txt ] && fail "the show ran: $(cat out.txt)"
  [ "$(ls -A)" = "$(printf 'err.txt\nout.txt')" ] || fail "left behind: $(ls -A)"
  ;;
stdout)
  "$glimbor" --headless --max-seconds 3 --wav a.wav > table.txt 2> /dev/null || fail "a.wav"
  "$glimbor" --headless --max-seconds 3 --wav - > piped.wav 2> err.txt || fail "--wav -"
  cmp -s a.wav piped.wav || fail "--wav - differs from --wav a.wav"
  grep -q "^frames 212," err.txt || fail "no table on standard error: $(cat err.txt)"
  "$glimbor" --headless --max-seconds 3 --hashes - > lines.txt 2> /dev/null || fail "--hashes -"
  [ "$(grep -cvE '^[0-9]+ [0-9a-f]{16}$' lines.txt)" = 0 ] || fail "not only hash lines"
  [ "$(wc -l < lines.txt)" = 212 ] || fail "$(wc -l < lines.txt) hash lines"
  "$glimbor" --headless --max-seconds 3 --json - 2> /dev/null | grep -q '"frames": 212' ||
    fail "--json -"
  "$glimbor" --headless --max-seconds 3 --hashes - > /dev/full 2> err.txt
  status=$?
  [ "$status" = 1 ] || fail "status $status writing to a full standard output"
  grep -qF -- "--hashes: cannot write standard output: No space left on device" err.txt ||
    fail "message: $(cat err.txt)"
  # A reader that stops early: the run goes on, finishes its files and tells the broken pipe.
  "$glimbor" --headless --max-seconds 100 --hashes - --wav b.wav 2> err.txt | head -n 1 > /dev/null
  status=${PIPESTATUS[0]}
  [ "$status" = 1 ] || fail "status $status after the reader went away"
  grep -qF -- "--hashes: cannot write standard output: Broken pipe" err.txt ||
    fail "message: $(cat err.txt)"
  check_wav_sizes b.wav
  ls -A | grep -q '\.tmp$' && fail "temporary files left: $(ls -A)"
  ;;
fade)
  "$glimbor" --headless --max-seconds 10 --wav early.wav > /dev/null || fail "early.wav"
  "$glimbor" --headless --max-seconds 20 --wav later.wav > /dev/null || fail "later.wav"
  check_wav_sizes early.wav
  [ "$(last_frame early.wav)" = " 0 0" ] || fail "no fade: $(last_frame early.wav)"
  # Up to the last 441 frames the early capture is the later one's beginning.
  size=$(stat -c %s early.wav)
  unfaded=$((size - 441 * 4))
  cmp -s -n "$unfaded" early.wav later.wav && fail "the header sizes agree for 10 and 20 s"
  cmp -s -n $((unfaded - 44)) <(tail -c +45 early.wav) <(tail -c +45 later.wav) ||
    fail "audio before the fade changed"
  cmp -s -n $((size - 44)) <(tail -c +45 early.wav) <(tail -c +45 later.wav) &&
    fail "the last 10 ms are not faded"
  ;;
progress)
  # script(1) gives the run a terminal; its standard output goes to a file.
  script -qec "'$glimbor' --headless --max-seconds 20 > table.txt" terminal.txt > /dev/null ||
    fail "status $?"
  grep -qE '\[#+\.*\] +[0-9.]+ / 20\.0 s of show, .* left' terminal.txt ||
    fail "no progress line on the terminal: $(cat -v terminal.txt)"
  grep -q "of show" table.txt && fail "progress on standard output"
  grep -q "^frames 1403," table.txt || fail "table: $(cat table.txt)"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok: $mode"
