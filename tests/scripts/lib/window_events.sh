# Shared by the window tests (sourced): waiting on what the program reports on --events, and on
# its end. The script sets pid (the program's process) and writes events to events.txt in the
# current folder; event times and words are those glimbor writes.

# Generous: a loaded machine with two cores and a sanitizer build starts slowly.
timeout_s=${timeout_s:-90}
pid=${pid:-}

fail() {
  echo "FAIL: $*"
  [ -s events.txt ] && echo "events: $(tr '\n' ';' < events.txt)"
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

# A new run's events: the file emptied, nothing matched yet.
new_events() {
  : > events.txt
  event_line=0
}

# wait_event PATTERN: waits for the next event line (after those matched before) whose words
# match the extended regular expression, and sets event to its words and event_at to its time.
event_line=0
wait_event() {
  local pattern=$1 deadline=$((SECONDS + timeout_s)) found
  while :; do
    found=$(tail -n +"$((event_line + 1))" events.txt | grep -n -m1 -E "^[0-9.]+ ($pattern)\$")
    if [ -n "$found" ]; then
      event_line=$((event_line + ${found%%:*}))
      found=${found#*:}
      event_at=${found%% *}
      event=${found#* }
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || [ "$(tail -n 1 events.txt | cut -d' ' -f2)" = ended ] ||
      fail "the program ended before '$pattern': $(cat err.txt)"
    [ "$SECONDS" -lt "$deadline" ] || fail "no event '$pattern' within $timeout_s s"
    sleep 0.05
  done
}

# wait_exit WHAT: waits for the program to end; sets status (pid is then empty).
wait_exit() {
  local deadline=$((SECONDS + timeout_s))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "still running $timeout_s s after $1"
  wait "$pid"
  status=$?
  pid=
}

# expect_clean_exit WHAT: the program ends with status 0.
expect_clean_exit() {
  wait_exit "$1"
  [ "$status" = 0 ] || fail "exit status $status after $1: $(cat err.txt)"
  echo "ok: $1 ends the show with status 0"
}
