#!/bin/sh
# Runs every fuzz target of a fuzz build for a fixed number of runs over its corpus.
#   tests/fuzz/run.sh BUILD_DIR RUNS        e.g. tests/fuzz/run.sh build/fuzz 20000
# A longer search: tests/fuzz/run.sh build/fuzz 0 runs each target until stopped
# (-max_total_time can be added through FUZZ_FLAGS).
set -eu
build=$1
runs=$2
here=$(cd "$(dirname "$0")" && pwd)
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$here/corpus/$name"
  mkdir -p "$corpus"
  work=$(mktemp -d)
  echo "fuzzing $name ($runs runs)"
  # New inputs go to a scratch directory, so the repository's corpus stays as committed.
  status=0
  # shellcheck disable=SC2086
  "$target" -runs="$runs" ${FUZZ_FLAGS:-} "$work" "$corpus" > "$work.log" 2>&1 || status=$?
  tail -n 3 "$work.log"
  if [ "$status" -ne 0 ]; then
    echo "$name failed (status $status):" >&2
    tail -n 60 "$work.log" >&2
    failed=1
  fi
  rm -rf "$work" "$work.log"
done
exit "${failed:-0}"
