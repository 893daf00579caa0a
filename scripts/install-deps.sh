#!/bin/sh
# Installs the Debian packages the builds and tests need, only those missing.
#   scripts/install-deps.sh run    - what building and running vornel needs
#   scripts/install-deps.sh test   - everything the whole test suite needs
set -eu

mode=${1:-test}
packages="cmake ninja-build gcc g++ make"
if [ "$mode" = test ]; then
  packages="$packages libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libpcre2-dev python3 \
    clang libclang-rt-14-dev binutils iproute2 util-linux e2fsprogs hostname g++-mingw-w64-i686 \
    binutils-mingw-w64-i686 wine wine32:i386 locales g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 \
    wine64 dpkg-dev pkgconf unzip qemu-system-x86 busybox-static cpio kmod lintian python3-jsonschema lld"
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages:$missing (run as root to install them)" >&2
  exit 1
fi
case "$missing" in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
esac
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq $missing >/dev/null
