#!/bin/bash
# Runs the WMI end-to-end test of libvornel.so on the machine as it is, then (as root) in
# private mount and host-name namespaces where /sys/class carries firmware files of the
# test's own and the host name is the test's.
set -eu
test_program=$1

"$test_program"

if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
  echo "not root or no unshare: the firmware-file run is skipped"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
classes=$work/class
mkdir -p "$classes"
# The class directories hold links relative to /sys/class, so a copy mounted there still
# reaches the real devices.
cp -a /sys/class/. "$classes"/ 2>/dev/null || true
rm -rf "$classes/dmi"
mkdir -p "$classes/dmi/id"
printf '12/30/2019\n' > "$classes/dmi/id/bios_date"
printf 'E2E-SERIAL-1\n' > "$classes/dmi/id/product_serial"
printf 'Example Computers\n' > "$classes/dmi/id/sys_vendor"
printf 'Model E2E\n' > "$classes/dmi/id/product_name"

VORNEL_WMI_E2E_FIXTURE=1 unshare -m -u --propagation private sh -c '
  mount --bind "$1" /sys/class && hostname e2e-wmi-host-name-long.example.test && exec "$2"
' sh "$classes" "$test_program"
