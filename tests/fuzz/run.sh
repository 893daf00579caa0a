#!/bin/sh
# Runs every fuzz target of a fuzz build for a fixed number of runs over its corpus.
#   tests/fuzz/run.sh BUILD_DIR RUNS        e.g. tests/fuzz/run.sh build/fuzz 20000
# A RUNS of 0 sets no limit on runs: each target fuzzes until a -max_total_time given through
# FUZZ_FLAGS is up (or until stopped), e.g.
#   FUZZ_FLAGS=-max_total_time=600 tests/fuzz/run.sh build/fuzz 0
set -eu
build=$1
runs=$2
# libFuzzer's -runs=0 replays the corpus and stops at once, whatever the time limit says.
if [ "$runs" -eq 0 ]; then
  run_limit=""
  shown="no run limit"
else
  run_limit="-runs=$runs"
  shown="$runs runs"
fi
here=$(cd "$(dirname "$0")" && pwd)
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$here/corpus/$name"
  mkdir -p "$corpus"
  work=$(mktemp -d)
  echo "fuzzing $name ($shown)"
  # New inputs go to a scratch directory, so the repository's corpus stays as committed.
  status=0
  # shellcheck disable=SC2086
  "$target" $run_limit ${FUZZ_FLAGS:-} "$work" "$corpus" > "$work.log" 2>&1 || status=$?
  tail -n 3 "$work.log"
  if [ "$status" -ne 0 ]; then
    echo "$name failed (status $status):" >&2
    tail -n 60 "$work.log" >&2
    failed=1
  fi
  rm -rf "$work" "$work.log"
done
exit "${failed:-0}"
