#!/bin/sh
# The Linux packages as a host developer meets them:
#   1. `cmake --install` into a fresh prefix; the installed library needs only the C library.
#   2. A CMake consumer (examples/, find_package(Vornel CONFIG)) and a pkg-config consumer (the
#      C host) build against the prefix; they, the C++ host and the Python host run against it.
#   3. `cpack -G DEB` makes the Debian package; it holds the library, the header and the
#      program, and its extracted tree serves the hosts as the prefix did.
#
#   run_package_tests.sh BUILD SOURCE WORK
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
mkdir -p "$3"
work=$(cd "$3" && pwd)
checks="$source/tests/package/check_examples.sh"
failures=0
step() { printf '== %s\n' "$*"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"

step "cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
library="$prefix/lib/libvornel.so"
[ -L "$library" ] && [ -f "$library" ] || fail "no libvornel.so link in $prefix/lib"
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
case $needed in
  "ld-linux-x86-64.so.2 libc.so.6 " | "libc.so.6 ") ;;
  *) fail "libvornel.so needs more than the C library: $needed" ;;
esac

step "CMake consumer: examples/ with find_package(Vornel CONFIG)"
cmake -S "$source/examples" -B "$work/cmake-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-consumer.log"
cmake --build "$work/cmake-consumer" >>"$work/cmake-consumer.log"
# The hosts bind the installed library, not the build tree's.
ldd "$work/cmake-consumer/vornel_c_host" | grep -q "$prefix/lib/libvornel.so.1" ||
  fail "the CMake consumer does not bind $prefix/lib/libvornel.so.1"
"$work/cmake-consumer/vornel_c_host" >"$work/c.txt"
"$work/cmake-consumer/vornel_cpp_host" >"$work/cpp.txt"

step "pkg-config consumer: the C host with pkg-config vornel"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
version=$(pkg-config --modversion vornel)
[ "$version" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
  fail "pkg-config gives version $version"
# shellcheck disable=SC2046
cc -o "$work/pkgconfig_c_host" "$source/examples/c/vornel_host.c" $(pkg-config --cflags --libs vornel) \
  -Wl,-rpath,"$(pkg-config --variable=libdir vornel)"
"$work/pkgconfig_c_host" >"$work/pkgconfig-c.txt"

step "Python host (ctypes)"
python3 "$source/examples/python/vornel_host.py" "$prefix/lib/libvornel.so.1" >"$work/python.txt"

"$prefix/bin/vornel" >"$work/program.txt"
sh "$checks" "$work/program.txt" "$work/c.txt" "$work/cpp.txt" "$work/pkgconfig-c.txt" "$work/python.txt" ||
  failures=$((failures + 1))

step "cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/packages/vornel_*.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for path in ./usr/lib/libvornel.so.1.0.0 ./usr/lib/libvornel.so.1 ./usr/lib/libvornel.so \
    ./usr/include/vornel/vornel.h ./usr/bin/vornel ./usr/lib/vornel/vornel ./usr/lib/cmake/Vornel/VornelConfig.cmake \
    ./usr/lib/pkgconfig/vornel.pc; do
    printf '%s\n' "$contents" | grep -qx "$path" || fail "the Debian package has no $path"
  done
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the Debian package does not depend on libc6"
  # Unpacked, the package's tree is a prefix like any other.
  dpkg-deb -x "$deb" "$work/deb-root"
  python3 "$source/examples/python/vornel_host.py" "$work/deb-root/usr/lib/libvornel.so" >"$work/deb-python.txt"
  cmake -S "$source/examples" -B "$work/deb-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/deb-root/usr" \
    >"$work/deb-consumer.log"
  cmake --build "$work/deb-consumer" >>"$work/deb-consumer.log"
  "$work/deb-consumer/vornel_c_host" >"$work/deb-c.txt"
  "$work/deb-root/usr/bin/vornel" >"$work/deb-program.txt"
  sh "$checks" "$work/deb-program.txt" "$work/c.txt" "$work/deb-python.txt" "$work/deb-c.txt" ||
    failures=$((failures + 1))
else
  fail "cpack made no Debian package"
fi

if [ "$failures" -ne 0 ]; then
  echo "packages: $failures problem(s)"
  exit 1
fi
echo "packages: install, CMake and pkg-config consumers, C, C++ and Python hosts, Debian package"
