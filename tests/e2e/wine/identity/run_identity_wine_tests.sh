#!/usr/bin/env bash
# The hardware summary, triple and machine code under Wine, in a prefix of this test's own
# whose drive C has a label and serial the test chose: once with Wine's WMI, once with it
# turned off (the native sources answer); each time the machine code must also be the same in
# two more processes.
# Usage: run_identity_wine_tests.sh WINEPREFIX VORNELDLL HOST
set -u
export WINEPREFIX=$(realpath -m "$1") WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
dll=$(realpath "$2") host=$(realpath "$3")
label=IDENTITY01 serial=5e6f7a8b

end_server() { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; }
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
end_server
printf '%s' "$label" >"$WINEPREFIX/drive_c/.windows-label"
printf '%s' "$serial" >"$WINEPREFIX/drive_c/.windows-serial"
stage=$WINEPREFIX/drive_c/identity-tests
rm -rf "$stage"
mkdir -p "$stage"
trap 'end_server; rm -rf "$stage"' EXIT
cp "$dll" "$stage/VornelDll.dll"
cp "$host" "$stage/identity_wine_host.exe"
library='C:\identity-tests\VornelDll.dll'
program='C:\identity-tests\identity_wine_host.exe'
passed=0 failed=0

run() {  # run TITLE OVERRIDES MODE
  local output status
  output=$(cd "$stage" && WINEDLLOVERRIDES=$2 wine "$program" "$library" "$3" "$serial" "$label" 2>/dev/null | tr -d '\r')
  status=$?
  if [[ $status -eq 0 && "$output" == *", 0 failed" ]]; then
    echo "ok: $1 (${output##*: })"
    passed=$((passed + 1))
  else
    echo "FAILED: $1"
    printf '%s\n' "$output" | sed 's/^/  /'
    failed=$((failed + 1))
  fi
  local first second
  first=$(cd "$stage" && WINEDLLOVERRIDES=$2 wine "$program" "$library" print-machine-code 2>/dev/null | tr -d '\r')
  second=$(cd "$stage" && WINEDLLOVERRIDES=$2 wine "$program" "$library" print-machine-code 2>/dev/null | tr -d '\r')
  if [[ -n "$first" && "$first" == "$second" ]]; then
    echo "ok: $1: the machine code is the same in two processes ($first)"
    passed=$((passed + 1))
  else
    echo "FAILED: $1: the machine code differs between processes: '$first' and '$second'"
    failed=$((failed + 1))
  fi
}

run "with Wine's WMI" "mscoree,mshtml=" with-wmi
run "without WMI" "mscoree,mshtml,wbemprox=" without-wmi
echo "wine identity: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
