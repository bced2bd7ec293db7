#!/bin/sh
# Builds the reader fuzzers with clang 14 (ASan + UBSan + libFuzzer) and runs each one over its
# corpus. The corpus in the repository is only read: new inputs go to the build folder.
#   fuzz/run_fuzzers.sh [BUILD_DIR] [RUNS]      (defaults: build-fuzz, 1000000)
# Environment: FUZZ_JOBS (parallel fuzzing processes per target, default 1), FUZZ_TARGETS.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
runs=${2:-1000000}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-"cel model world"}

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLIMBOR_FUZZ=ON -DGLIMBOR_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)"

for t in $targets; do
  mkdir -p "$build/fuzz/corpus/$t" "$build/fuzz/artifacts/$t"
  echo "== fuzz_$t: $runs runs per job, $jobs job(s)"
  if [ "$jobs" -gt 1 ]; then
    # Each job runs the given number of inputs; their logs go to fuzz-N.log in the build folder.
    (cd "$build/fuzz" && "./fuzz_$t" -runs="$runs" -jobs="$jobs" -workers="$jobs" \
      -artifact_prefix="artifacts/$t/" "corpus/$t" "$root/fuzz/corpus/$t")
  else
    "$build/fuzz/fuzz_$t" -runs="$runs" -artifact_prefix="$build/fuzz/artifacts/$t/" \
      "$build/fuzz/corpus/$t" "$root/fuzz/corpus/$t"
  fi
done
