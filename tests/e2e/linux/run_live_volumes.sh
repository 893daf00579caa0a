#!/bin/sh
# Volume facts that a file system tells on its own mount point, with no udev device links:
# an ext4 image with a UUID and label of the test's own, loop-mounted in a private mount
# namespace, read by the backend tests named LinuxLiveVolumes.
#   run_live_volumes.sh BACKEND_TESTS
# Needs root and loop devices; exits 77 (skipped) otherwise.
set -eu
tests=$1
[ "$(id -u)" = 0 ] || { echo "loop mounts need root: skipped"; exit 77; }
command -v mkfs.ext4 >/dev/null 2>&1 || { echo "no mkfs.ext4: skipped"; exit 77; }
unshare -m true 2>/dev/null || { echo "no mount namespace: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
truncate -s 16M "$work/ext4.img"
mkfs.ext4 -q -F -L VORNEL-EXT -U 12345678-9abc-4def-8123-456789abcdef "$work/ext4.img"
mkdir "$work/ext4"
status=0
unshare -m sh -c '
  mount -o loop "$1/ext4.img" "$1/ext4" || exit 77
  VORNEL_LIVE_EXT4="$1/ext4" exec "$2" --gtest_filter="LinuxLiveVolumes.*"' sh "$work" "$tests" || status=$?
exit $status
