#!/bin/sh
# Builds libvornel.so and the vornel program for this machine and prints every fact.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNEL_TESTS=OFF -DVORNEL_BENCHMARKS=OFF >/dev/null
ninja -C build/run vornel_cli vornel_shared >/dev/null
exec build/run/vornel "$@"
