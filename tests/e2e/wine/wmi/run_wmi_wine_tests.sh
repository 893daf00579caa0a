#!/usr/bin/env bash
# WMI end to end under Wine: the library's processor identifier and name, computer name and
# BIOS date equal what Wine's own WMI reports to an independent query program; and once the
# first calls have loaded the snapshot, later calls answer the same even after Wine's WMI
# has started to report a different firmware date (no query ran again). As root, the second
# run uses firmware files and a host name of the test's own, in private namespaces.
# Usage: run_wmi_wine_tests.sh WINEPREFIX VORNELDLL QUERY_PROGRAM HOST TIMING_HOST
set -u
export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
dll=$2 query=$3 host=$4 timing=$5

end_server() { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; }
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
end_server
work=$(mktemp -d)
trap 'end_server; rm -rf "$work"' EXIT
cp "$dll" "$work/VornelDll.dll"
cp "$query" "$work/wmi_query.exe"
cp "$host" "$work/wmi_host.exe"
cp "$timing" "$work/wmi_timing_host.exe"
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
library=$(windows_path "$work/VornelDll.dll")
passed=0 failed=0

pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }

value() { printf '%s\n' "$1" | sed -n "s/^$2=//p"; }
trimmed_date() { printf '%s' "$1" | sed -e 's/[0+. ]*$//' -e 's/^[0+. ]*//'; }

# compare TITLE QUERY_OUTPUT HOST_OUTPUT
compare() {
  local wmi=$2 lib=$3
  local -a pairs=(
    "CPU serial is Win32_Processor.ProcessorId|$(value "$wmi" ProcessorId)|$(value "$lib" DLL_VN_GetCPUSerial)"
    "CPU brand is Win32_Processor.Name|$(value "$wmi" Name)|$(value "$lib" DLL_VN_GetCpuBrand)"
    "computer name is Win32_OperatingSystem.CSName|$(value "$wmi" CSName)|$(value "$lib" DLL_VN_GetComputerName)"
    "BIOS date is Win32_BIOS.ReleaseDate trimmed|$(trimmed_date "$(value "$wmi" ReleaseDate)")|$(value "$lib" DLL_VN_GetBiosDate)"
  )
  local pair name expected actual
  for pair in "${pairs[@]}"; do
    IFS='|' read -r name expected actual <<<"$pair"
    if [[ -n "$expected" && "$expected" == "$actual" ]]; then
      pass "$1: $name ($actual)"
    else
      fail "$1: $name: WMI '$expected', library '$actual'"
    fi
  done
}

# The machine as it is.
wmi=$(cd "$work" && wine "$work/wmi_query.exe" 2>/dev/null | tr -d '\r')
lib=$(cd "$work" && wine "$work/wmi_host.exe" "$library" facts 2>/dev/null | tr -d '\r')
compare "this machine" "$wmi" "$lib"
timing_figures=$(cd "$work" && wine "$work/wmi_timing_host.exe" "$library" 2>/dev/null | tr -d '\r')
end_server

if [[ "$(id -u)" == 0 ]] && command -v unshare >/dev/null; then
  # Firmware files of the test's own: a copy of /sys/class (its links are relative, so they
  # still reach the devices) with a dmi/id of the test's, mounted over /sys/class.
  classes=$work/class
  mkdir -p "$classes"
  cp -a /sys/class/. "$classes"/ 2>/dev/null || true
  rm -rf "$classes/dmi"
  mkdir -p "$classes/dmi/id"
  printf '%s\n' 'Example BIOS' >"$classes/dmi/id/bios_vendor"
  printf '%s\n' '1.0' >"$classes/dmi/id/bios_version"
  printf '%s\n' '12/30/2019' >"$classes/dmi/id/bios_date"
  printf '%s\n' 'E2E-SERIAL-1' >"$classes/dmi/id/product_serial"
  printf '%s\n' 'Example Computers' >"$classes/dmi/id/sys_vendor"
  printf '%s\n' 'Model E2E' >"$classes/dmi/id/product_name"
  date_file=$(windows_path /sys/class/dmi/id/bios_date)
  inside=$(unshare -m -u --propagation private bash -c '
    mount --bind "$1" /sys/class && hostname e2e-wmi-host-name-long.example.test || exit 1
    cd "$2"
    echo "--- query"; wine "$2/wmi_query.exe" 2>/dev/null
    echo "--- facts"; wine "$2/wmi_host.exe" "$3" facts 2>/dev/null
    echo "--- snapshot"; wine "$2/wmi_host.exe" "$3" snapshot "$4" 2>/dev/null; echo "snapshot-status=$?"
    wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
  ' bash "$classes" "$work" "$library" "$date_file" | tr -d '\r')
  wmi=$(printf '%s\n' "$inside" | sed -n '/^--- query/,/^--- facts/p')
  lib=$(printf '%s\n' "$inside" | sed -n '/^--- facts/,/^--- snapshot/p')
  compare "own firmware files and host name" "$wmi" "$lib"
  if [[ "$(value "$lib" DLL_VN_GetBiosDate)" == 2019123 && "$(value "$lib" DLL_VN_GetComputerName)" == E2E-WMI-HOST-NA ]]; then
    pass "own firmware files and host name: the test's values came through (2019123, E2E-WMI-HOST-NA)"
  else
    fail "own firmware files and host name: expected 2019123 and E2E-WMI-HOST-NA"
  fi
  snapshot=$(printf '%s\n' "$inside" | sed -n '/^--- snapshot/,$p')
  if [[ "$(value "$snapshot" snapshot-status)" == 0 ]]; then
    pass "later calls answer from the snapshot: $(printf '%s\n' "$snapshot" | sed -n 2p)"
  else
    fail "later calls answer from the snapshot"
    printf '%s\n' "$snapshot" | sed 's/^/  /'
  fi
else
  echo "not root or no unshare: the run with the test's own firmware files is skipped"
fi

printf '%s\n' "$timing_figures" | sed 's/^/timing (no check): /'
echo "wine wmi: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
