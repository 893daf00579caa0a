#!/bin/bash
# Runs the identity end-to-end test of libvornel.so on the machine as it is, then (as root) in
# a private mount namespace where the firmware files carry a product serial of the test's own
# and the first disk's serial file holds a serial that needs every cleaning step (white space
# around it, an "=", exchanged pairs). The test reads the same files itself.
set -eu
test_program=$1

echo "--- the machine as it is"
"$test_program"

if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
  echo "not root or no unshare: the run with the test's own serials is skipped"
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
printf '12/30/2019\n' >"$classes/dmi/id/bios_date"
printf 'E2E-SERIAL-1\n' >"$classes/dmi/id/product_serial"
printf '  A BCD=EF  \n' >"$work/disk-serial"

disk_serial=
for disk in $(ls /sys/block | sort); do
  case $disk in
    sd[a-z]* | vd[a-z]* | xvd[a-z]* | hd[a-z]* | nvme*n* | mmcblk[0-9]*)
      if [ -f "/sys/block/$disk/serial" ]; then
        disk_serial=/sys/block/$disk/serial
      fi
      break ;;
  esac
done

echo "--- the test's own firmware serial${disk_serial:+ and disk serial}"
export VORNEL_E2E_BIOS_SERIAL=E2E-SERIAL-1
if [ -n "$disk_serial" ]; then export VORNEL_E2E_DISK_SERIAL='  A BCD=EF'; fi
unshare -m --propagation private sh -c '
  mount --bind "$1" /sys/class || exit 1
  if [ -n "$3" ]; then mount --bind "$4" "$(readlink -f "$3")" || exit 1; fi
  exec "$2"
' sh "$classes" "$test_program" "$disk_serial" "$work/disk-serial"
