#!/usr/bin/env bash
# Disk serial and BIOS serial end to end under Wine, in a prefix of the test's own.
#   1. WMI made to fail (wbemprox disabled): Wine's \\.\PhysicalDrive0 answers no SMART and a
#      descriptor without serial, \\.\Scsi0: does not open and the physical-memory section is
#      not found, so the disk serial is "00000000" and the BIOS serial thirty zeros; repeated
#      calls leave the process's handle count and module list as they were.
#   2. WMI present: both equal what Wine's WMI reports to an independent reader.
# Usage: run_disk_wine_tests.sh WINEPREFIX VORNELDLL QUERY_PROGRAM HOST
set -u
export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all
dll=$2 query=$3 host=$4
wmi_on="mscoree,mshtml="
wmi_off="mscoree,mshtml=;wbemprox="

end_server() { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; }
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  WINEDLLOVERRIDES=$wmi_on wineboot -i >/dev/null 2>&1
  wineserver -w
fi
end_server
work=$(mktemp -d)
trap 'end_server; rm -rf "$work"' EXIT
cp "$dll" "$work/VornelDll.dll"
cp "$query" "$work/disk_wmi_query.exe"
cp "$host" "$work/disk_host.exe"
library="Z:${work//\//\\}\\VornelDll.dll"
passed=0 failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }
value() { printf '%s\n' "$1" | sed -n "s/^$2=//p"; }
expect() {  # TITLE EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then pass "$1 ($3)"; else fail "$1: expected '$2', got '$3'"; fi
}
balanced() {  # TITLE "a,b"
  local before=${2%,*} after=${2#*,}
  if [[ -n "$before" && "$before" == "$after" ]]; then pass "$1 ($before)"; else fail "$1: '$2'"; fi
}

# 1. Without WMI.
out=$(cd "$work" && WINEDLLOVERRIDES=$wmi_off wine "$work/disk_host.exe" "$library" 2>/dev/null | tr -d '\r')
end_server
expect "without WMI the drive methods fail and the disk serial is the default" 00000000 "$(value "$out" DLL_VN_GetHDDInfo)"
expect "without WMI the firmware read fails and the BIOS serial is thirty zeros" \
  000000000000000000000000000000 "$(value "$out" DLL_VN_GetBIOSSerial)"
balanced "without WMI repeated calls keep the handle count" "$(value "$out" handles)"
balanced "without WMI repeated calls keep the module list" "$(value "$out" modules)"

leak=$(cd "$work" && DISK_HOST_LEAK_ONE=1 WINEDLLOVERRIDES=$wmi_off wine "$work/disk_host.exe" "$library" 2>/dev/null | tr -d '\r')
end_server
leaked=$(value "$leak" handles)
if [[ "${leaked%,*}" != "${leaked#*,}" ]]; then pass "a handle left open shows in the count ($leaked)"; else fail "a handle left open does not show ($leaked)"; fi

# 2. With WMI.
wmi=$(cd "$work" && WINEDLLOVERRIDES=$wmi_on wine "$work/disk_wmi_query.exe" 2>/dev/null | tr -d '\r')
out=$(cd "$work" && WINEDLLOVERRIDES=$wmi_on wine "$work/disk_host.exe" "$library" 2>/dev/null | tr -d '\r')
end_server
disk=$(value "$wmi" DiskSerial) bios=$(value "$wmi" BiosSerial)
if [[ -z "$disk" || -z "$bios" ]]; then
  fail "Wine's WMI answered a disk serial and a BIOS serial ('$disk', '$bios')"
else
  expect "with WMI the disk serial is Win32_DiskDrive.SerialNumber" "$disk" "$(value "$out" DLL_VN_GetHDDInfo)"
  expect "with WMI the BIOS serial is Win32_BIOS.SerialNumber" "$bios" "$(value "$out" DLL_VN_GetBIOSSerial)"
fi
balanced "with WMI repeated calls keep the handle count" "$(value "$out" handles)"
balanced "with WMI repeated calls keep the module list" "$(value "$out" modules)"

echo "wine disk: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
