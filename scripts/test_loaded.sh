#!/bin/sh
# `make test` while every core is kept busy by other work: one busy loop per core, started
# here and stopped however the tests end. Arguments go to make (JOBS=2, ...).
#   scripts/test_loaded.sh [MAKE ARGUMENTS...]
set -u
cores=$(nproc)
pids=
i=0
while [ "$i" -lt "$cores" ]; do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
  i=$((i + 1))
done
# shellcheck disable=SC2086
trap 'kill $pids 2>/dev/null' EXIT INT TERM
echo "test_loaded: $cores busy loops beside make test"
make test "$@"
