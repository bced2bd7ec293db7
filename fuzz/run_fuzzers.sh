#!/bin/sh
# Builds the reader fuzzers with clang 14 (ASan + UBSan + libFuzzer) and runs each one over its
# corpus. The corpus in the repository is only read: new inputs go to the build folder.
#   fuzz/run_fuzzers.sh [BUILD_DIR] [RUNS]      (defaults: build-fuzz, 1000000)
# RUNS is the number of executions per target, split over FUZZ_JOBS parallel processes
# (default 1), which also bound the build's jobs. FUZZ_TARGETS picks targets (default: cel model
# world). Any finding of the sanitizers ends a run with an error and fails the script.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
# The runs below change folder, so a relative build folder is made absolute first.
case $build in /*) ;; *) build=$PWD/$build ;; esac
runs=${2:-1000000}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-"cel model world"}

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLIMBOR_FUZZ=ON -DGLIMBOR_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$jobs"

# The build stops at the first undefined behaviour; these make sure a setting in the
# environment cannot let a run go on past a finding.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}halt_on_error=1"

per_job=$(( (runs + jobs - 1) / jobs ))
failed=0
for t in $targets; do
  # Crash inputs and the jobs' logs (fuzz-N.log) go to runs/<target>/.
  out="$build/fuzz/runs/$t"
  rm -rf "$out"
  mkdir -p "$build/fuzz/corpus/$t" "$out"
  echo "== fuzz_$t: $per_job runs in each of $jobs job(s)"
  (cd "$out" && "$build/fuzz/fuzz_$t" -runs="$per_job" -jobs="$jobs" -workers="$jobs" \
    -artifact_prefix="$out/" "$build/fuzz/corpus/$t" "$root/fuzz/corpus/$t" >"$out/jobs.log" 2>&1) ||
    failed=1
  grep -h -E "DONE|ERROR|SUMMARY" "$out"/fuzz-*.log || true
  if ls "$out" | grep -q -v -E '^(fuzz-[0-9]+|jobs)\.log$'; then
    echo "fuzz_$t: crash inputs in $out"
    failed=1
  fi
done
exit "$failed"
