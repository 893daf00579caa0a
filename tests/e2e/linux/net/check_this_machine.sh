#!/bin/sh
# On the machine itself (no namespace): the MAC list for 0xF7 names exactly the interfaces
# that have a device, in interface-index order, and the identifying MAC is one of them. The
# answers may come from the WMI provider (colon form) or the adapter table (hyphen form), so
# addresses are compared as their twelve hexadecimal digits.
#   check_this_machine.sh NET_HOST LIBRARY
set -eu
host=$1 library=$2
digits() { tr -d ':;-' | tr 'A-F' 'a-f'; }

expected=""
for dir in /sys/class/net/*; do
  [ -e "$dir/device" ] || continue
  mac=$(cat "$dir/address" 2>/dev/null || true)
  [ -n "$mac" ] && [ "$mac" != 00:00:00:00:00:00 ] || continue
  echo "$(cat "$dir/ifindex") $mac"
done | sort -n > "${TMPDIR:-/tmp}/vornel-net-$$"
expected=$(awk '{ print $2 }' "${TMPDIR:-/tmp}/vornel-net-$$" | digits | tr -d '\n')
rm -f "${TMPDIR:-/tmp}/vornel-net-$$"
[ -n "$expected" ] || { echo "no interface with a device here: skipped"; exit 77; }

list=$("$host" "$library" mac 0xF7)
id=$("$host" "$library" id)
status=0
if [ "$(echo "$list" | digits)" != "$expected" ]; then
  echo "FAIL MAC list: '$list', the interfaces with a device: $expected"
  status=1
fi
id_digits=$(echo "$id" | digits)
case "$expected" in
*"$id_digits"*) [ ${#id_digits} -eq 12 ] || status=1 ;;
*) status=1 ;;
esac
[ $status -eq 0 ] && echo "ok: list '$list', identifying MAC '$id'" || echo "FAIL identifying MAC '$id' (list $expected)"
exit $status
