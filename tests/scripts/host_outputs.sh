#!/bin/bash
# How the headless runner's outputs end, run by host_outputs.cmake as
#   host_outputs.sh MODE GLIMBOR WORKDIR
# MODE hangup:     SIGHUP in the middle of a run ends it through the show's own shutdown: status
#                  0, the WAV's header sizes filled in, the summary written.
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

case $mode in
hangup)
  # The hash lines go through a pipe that this script reads: the run cannot finish before the
  # signal (the show's 13728 lines do not fit a pipe), and it is sent while the show runs.
  mkfifo lines
  "$glimbor" --headless --hashes - --wav a.wav --json s.json > lines 2> err.txt &
  pid=$!
  exec 3< lines
  read -r first <&3 || fail "no hash line: $(cat err.txt)"
  kill -HUP "$pid"
  cat <&3 > /dev/null
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "status $status after SIGHUP: $(cat err.txt)"
  [ -f s.json ] || fail "no summary after SIGHUP"
  grep -q '"circle_transition"' s.json && fail "the show ran to its end: $(cat s.json)"
  check_wav_sizes a.wav
  [ "$(last_frame a.wav)" = " 0 0" ] || fail "the capture stops without a fade: $(last_frame a.wav)"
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
