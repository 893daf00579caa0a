#!/bin/sh
# The disk serial and the BIOS serial of libvornel.so on this machine, as root and as an
# unprivileged user (nobody, through setpriv):
#   - DLL_VN_GetHDDInfo equals the first disk's serial as this script reads it from udev and
#     sysfs itself (ID_SERIAL_SHORT, /sys/block/*/serial, device/serial, device/vpd_pg80);
#     "00000000" when the machine has no disk serial anywhere;
#   - DLL_VN_GetBIOSSerial is the firmware's product serial where that user can read it, else
#     (no /dev/mem, or refused) the thirty zeros;
#   - the backend's own drive requests on the real disks (LinuxLiveDisks) answer the same
#     serial without the snapshot.
#   run_disk_serial.sh LIBRARY DISK_HOST BACKEND_TESTS
set -u
library=$1 host=$2 tests=$3
failed=0
zeros=000000000000000000000000000000

first_disk() {
  for entry in /sys/block/*; do
    name=${entry##*/}
    case $name in
      sd[a-z]* | vd[a-z]* | xvd[a-z]* | hd[a-z]* | nvme[0-9]*n[0-9]* | mmcblk[0-9]*)
        case $name in *p[0-9]* | *[a-z][0-9]) case $name in nvme*n[0-9]* | mmcblk[0-9]*) ;; *) continue ;; esac ;; esac
        echo "$name"; return ;;
    esac
  done
}

trim() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }

# The first disk's serial, read the way a user of udev and sysfs reads it.
sysfs_serial() {
  disk=$(first_disk)
  [ -n "$disk" ] || return 0
  block=/sys/block/$disk
  dev=$(cat "$block/dev" 2>/dev/null)
  serial=$(sed -n 's/^E:ID_SERIAL_SHORT=//p' "/run/udev/data/b$dev" 2>/dev/null | trim)
  [ -n "$serial" ] || serial=$(cat "$block/serial" 2>/dev/null | trim)
  [ -n "$serial" ] || serial=$(cat "$block/device/serial" 2>/dev/null | trim)
  [ -n "$serial" ] || serial=$(tail -c +5 "$block/device/vpd_pg80" 2>/dev/null | tr -d '\000' | trim)
  printf '%s' "$serial"
}

check() {  # WHO RUNNER...
  who=$1
  shift
  out=$("$@" "$host" "$library") || { echo "FAILED ($who): the host did not run"; failed=1; return; }
  hdd=$(printf '%s\n' "$out" | sed -n 's/^DLL_VN_GetHDDInfo=//p')
  bios=$(printf '%s\n' "$out" | sed -n 's/^DLL_VN_GetBIOSSerial=//p')
  expected=$(sysfs_serial)
  [ -n "$expected" ] || expected=00000000
  if [ "$hdd" = "$expected" ]; then echo "ok ($who): disk serial $hdd"; else
    echo "FAILED ($who): disk serial '$hdd', sysfs '$expected'"; failed=1; fi
  product=$("$@" cat /sys/class/dmi/id/product_serial 2>/dev/null | trim)
  if [ -n "$product" ]; then expected_bios=$product
  elif "$@" test -r /dev/mem 2>/dev/null; then expected_bios=  # the firmware area decides
  else expected_bios=$zeros; fi
  if [ -z "$expected_bios" ] && [ -n "$bios" ]; then echo "ok ($who): BIOS serial from /dev/mem: $bios"
  elif [ "$bios" = "$expected_bios" ]; then echo "ok ($who): BIOS serial $bios"
  else echo "FAILED ($who): BIOS serial '$bios', expected '$expected_bios'"; failed=1; fi
  "$@" "$tests" --gtest_filter='LinuxLiveDisks.*' >/tmp/vornel-live-disks.$$ 2>&1 ||
    { echo "FAILED ($who): LinuxLiveDisks"; cat /tmp/vornel-live-disks.$$; failed=1; }
  rm -f /tmp/vornel-live-disks.$$
}

check "user $(id -un)" env
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
  # The build tree may sit below a folder only root can enter (mktemp -d makes one): the
  # unprivileged run uses copies in a scratch folder every user may read.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  chmod 755 "$scratch"
  cp "$library" "$scratch/libvornel.so" && cp "$host" "$scratch/disk_host" && cp "$tests" "$scratch/backend_tests"
  chmod 755 "$scratch"/*
  library=$scratch/libvornel.so host=$scratch/disk_host tests=$scratch/backend_tests
  check nobody setpriv --reuid=65534 --regid=65534 --clear-groups
else
  echo "not root or no setpriv: the unprivileged run is skipped"
fi
exit $failed
