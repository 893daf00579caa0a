#!/bin/sh
# The Linux packages as a host developer meets them:
#   1. `cmake --install` into a fresh prefix: the library in the multiarch directory, stripped
#      (unless a Debug build), needing only the C library.
#   2. A CMake consumer (examples/, find_package(Vornel CONFIG)) and a pkg-config consumer (the
#      C host) build against the prefix; they, the C++ host, the Python host and the
#      licence-check example run against it.
#   3. `cpack -G DEB` makes libvornel1, libvornel-dev and vornel; each holds what it should,
#      lintian finds no error or warning in them, and `dpkg --root` installs them into a
#      throw-away root (its maintainer scripts run there, in a chroot), against which the
#      examples build and run as against the prefix.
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
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
version=$(cache CMAKE_PROJECT_VERSION)
major=${version%%.*}
triplet=$(cc -print-multiarch)
libdir="lib/$triplet"

step "cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
library="$prefix/$libdir/libvornel.so"
[ -L "$library" ] && [ -f "$library" ] || fail "no libvornel.so link in $prefix/$libdir"
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
case $needed in
  "ld-linux-x86-64.so.2 libc.so.6 " | "libc.so.6 ") ;;
  *) fail "libvornel.so needs more than the C library: $needed" ;;
esac
# Stripped unless the build is a Debug build.
for binary in "$prefix/$libdir/libvornel.so.$version" "$prefix/$libdir/vornel/vornel"; do
  if [ "$(cache CMAKE_BUILD_TYPE)" = Debug ]; then
    readelf -S "$binary" | grep -q '\.debug_info' || fail "$binary has no debugging information in a Debug build"
  else
    ! readelf -S "$binary" | grep -q '\.debug_info\|\.symtab' || fail "$binary is installed unstripped"
  fi
done
# The plain install holds no file of the Debian packages alone.
! grep -q 'share/doc\|systemd' "$work/install.log" || fail "cmake --install installed the packages' own files"

# The example hosts against an installed tree ROOT/usr-like PREFIX, named NAME in the outputs.
run_hosts() {
  name=$1
  tree=$2
  cmake -S "$source/examples" -B "$work/$name-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$tree" >"$work/$name-cmake.log"
  cmake --build "$work/$name-cmake" >>"$work/$name-cmake.log"
  # The hosts bind the installed library, not the build tree's.
  ldd "$work/$name-cmake/vornel_c_host" | grep -q "$tree/$libdir/libvornel.so.$major" ||
    fail "$name: the CMake consumer does not bind $tree/$libdir/libvornel.so.$major"
  "$work/$name-cmake/vornel_c_host" >"$work/$name-c.txt"
  "$work/$name-cmake/vornel_cpp_host" >"$work/$name-cpp.txt"

  # pkg-config against a prefix of its own: the host finds the library through an rpath.
  PKG_CONFIG_PATH="$tree/$libdir/pkgconfig"
  export PKG_CONFIG_PATH
  [ "$(pkg-config --modversion vornel)" = "$version" ] || fail "$name: pkg-config gives version $(pkg-config --modversion vornel)"
  # shellcheck disable=SC2046
  cc -o "$work/$name-pkgconfig_c_host" "$source/examples/c/vornel_host.c" $(pkg-config --cflags --libs vornel) \
    -Wl,-rpath,"$(pkg-config --variable=libdir vornel)"
  "$work/$name-pkgconfig_c_host" >"$work/$name-pkgconfig-c.txt"
  python3 "$source/examples/python/vornel_host.py" "$tree/$libdir/libvornel.so.$major" >"$work/$name-python.txt"
  "$tree/bin/vornel" >"$work/$name-program.txt"
  sh "$checks" "$work/$name-program.txt" "$work/$name-c.txt" "$work/$name-cpp.txt" "$work/$name-pkgconfig-c.txt" \
    "$work/$name-python.txt" || failures=$((failures + 1))

  # The licence check: enrol, verify, and a licence of another machine refused.
  check="$work/$name-cmake/vornel_licence_check"
  "$check" enrol "$work/$name-licence" >"$work/$name-licence.log" 2>&1 || fail "$name: licence enrol failed"
  "$check" verify "$work/$name-licence" >>"$work/$name-licence.log" 2>&1 || fail "$name: licence verify failed"
  sed 's/^\([a-z-]*\) .*/\1 00/' "$work/$name-licence" >"$work/$name-other-licence"
  if "$check" verify "$work/$name-other-licence" >>"$work/$name-licence.log" 2>&1; then
    fail "$name: the licence of another machine was accepted"
  fi
}

step "hosts against the install"
run_hosts install "$prefix"

step "cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
debian_version="$version-$(cache VORNEL_DEBIAN_REVISION)"
for package in "libvornel$major" libvornel-dev vornel; do
  deb="$work/packages/${package}_${debian_version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || { fail "cpack made no $deb"; continue; }
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  case $package in
    libvornel*-dev) paths="./usr/include/vornel/vornel.h ./usr/$libdir/libvornel.so \
      ./usr/$libdir/cmake/Vornel/VornelConfig.cmake ./usr/$libdir/pkgconfig/vornel.pc" ;;
    libvornel*) paths="./usr/$libdir/libvornel.so.$version ./usr/$libdir/libvornel.so.$major" ;;
    vornel) paths="./usr/bin/vornel ./usr/$libdir/vornel/vornel ./usr/share/man/man1/vornel.1.gz \
      ./lib/systemd/system/vornel-firmware-facts.service" ;;
  esac
  for path in $paths ./usr/share/doc/$package/copyright ./usr/share/doc/$package/changelog.Debian.gz; do
    printf '%s\n' "$contents" | grep -qx "$path" || fail "$package has no $path"
  done
  dpkg-deb -f "$deb" Maintainer | grep -q '@localhost' && fail "$package names a maintainer at localhost"
  dpkg-deb -f "$deb" Description | head -n 1 | grep -qi "^$package" && fail "$package's description starts with its name"
done
library_deb="$work/packages/libvornel${major}_${debian_version}_$(dpkg --print-architecture).deb"
control=$(dpkg-deb --ctrl-tarfile "$library_deb" | tar -t)
for file in ./shlibs ./triggers; do
  printf '%s\n' "$control" | grep -qx "$file" || fail "libvornel$major has no $file control file"
done
printf '%s\n' "$control" | grep -q 'postinst\|postrm' && fail "libvornel$major has maintainer scripts (ldconfig goes by its trigger)"
dpkg-deb -f "$library_deb" Depends | grep -q 'libc6' || fail "libvornel$major does not depend on libc6"

step "lintian"
if command -v lintian >/dev/null; then
  lintian "$work"/packages/*.deb >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  grep -q '^[EW]: ' "$work/lintian.txt" && fail "lintian finds errors or warnings"
else
  fail "lintian is not installed (scripts/install-deps.sh test installs it)"
fi

step "dpkg --root: the packages installed into a throw-away root"
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: dpkg runs the maintainer scripts in a chroot, which needs root; skipped"
else
  root="$work/root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/tmp" "$root/bin" "$root/usr/bin" "$root/dev"
  mknod -m 666 "$root/dev/null" c 1 3
  : >"$root/var/lib/dpkg/status"
  : >"$root/var/lib/dpkg/available"
  # The maintainer scripts run in a chroot into the root: a shell and the C library for them
  # (and for the program, which postinst runs).
  cp /bin/sh "$root/bin/sh"
  for object in $(ldd /bin/sh | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$object")"
    cp -L "$object" "$root$object"
  done
  if dpkg --root="$root" --force-depends --force-not-root -i "$work"/packages/*.deb >"$work/dpkg.log" 2>&1; then
    status=$(dpkg --root="$root" -l "libvornel$major" libvornel-dev vornel 2>/dev/null | grep -c '^ii')
    [ "$status" -eq 3 ] || { cat "$work/dpkg.log"; fail "dpkg lists $status of the 3 packages as installed"; }
    run_hosts dpkg-root "$root/usr"
    dpkg --root="$root" --force-depends -P vornel libvornel-dev "libvornel$major" >>"$work/dpkg.log" 2>&1 ||
      { cat "$work/dpkg.log"; fail "dpkg --purge in the root"; }
    [ ! -e "$root/usr/$libdir/libvornel.so.$major" ] || fail "the purge left the library behind"
  else
    cat "$work/dpkg.log"
    fail "dpkg --root -i"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "packages: $failures problem(s)"
  exit 1
fi
echo "packages: install, CMake and pkg-config consumers, C, C++ and Python hosts, licence check, three Debian packages, lintian, dpkg --root"
