#!/bin/sh
# Installs what is missing, builds all three builds and runs every test layer:
# native (unit, scenario, Linux end to end, the machine lab), AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer for the concurrency tests, Windows (32-bit and 64-bit) under Wine, and short
# fuzzing runs.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# The machine lab's kernel image, fetched from Debian's archive while the resolver still works.
python3 tests/lab/run_lab.py --build build/linux --fetch-only

# The tests run with a private /etc/hosts that names this machine and a resolver on loopback,
# so no test, whatever host name it sets, can send a DNS query off the machine.
if [ "${VORNEL_TESTS_OFFLINE:-}" != 1 ] && [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  exec env VORNEL_TESTS_OFFLINE=1 unshare -m --propagation private sh -c '
    set -e
    files=$(mktemp -d)
    cp /etc/hosts "$files/hosts"
    name=$(hostname)
    awk -v name="$name" "{ for (i = 2; i <= NF; i++) if (\$i == name) found = 1 } END { exit !found }" /etc/hosts ||
      printf "127.0.1.1 %s\n" "$name" >> "$files/hosts"
    printf "nameserver 127.0.0.1\n" > "$files/resolv.conf"
    mount --bind "$files/hosts" /etc/hosts
    mount --bind "$files/resolv.conf" /etc/resolv.conf
    exec "$0"' "$0"
fi

jobs=$(nproc 2>/dev/null || echo 2)
step() { printf '\n==== %s\n' "$*"; }

step "native build and tests"
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/linux
ctest --test-dir build/linux --output-on-failure -j "$jobs" -LE tsan

step "the machine lab: the native build on emulated machines (Debian's kernel, fetched once into build/lab-cache)"
python3 tests/lab/run_lab.py --build build/linux --matrix README.md

step "AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNEL_SANITIZE=ON -DVORNEL_BENCHMARKS=OFF >/dev/null
ninja -C build/asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE tsan

step "ThreadSanitizer"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNEL_TSAN=ON -DVORNEL_BENCHMARKS=OFF >/dev/null
ninja -C build/tsan vornel_unit_tests vornel_load_host
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -L tsan

step "Windows build and tests under Wine"
cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" >/dev/null
ninja -C build/win32
ctest --test-dir build/win32 --output-on-failure

step "64-bit Windows build and its end-to-end tests under Wine"
cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-x86_64.cmake" >/dev/null
ninja -C build/win64
ctest --test-dir build/win64 --output-on-failure

step "the Windows package: both DLLs in one zip, made by cpack in the native build"
sh tests/package/check_windows_zip.sh build/linux build/linux/windows-package-test

step "fuzz targets, short runs over the corpus"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DVORNEL_FUZZERS=ON -DVORNEL_SANITIZE=ON -DVORNEL_TESTS=OFF \
  -DVORNEL_BENCHMARKS=OFF >/dev/null
ninja -C build/fuzz fuzzers
tests/fuzz/run.sh build/fuzz 20000

step "all tests passed"
