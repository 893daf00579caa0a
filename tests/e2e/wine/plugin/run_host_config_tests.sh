#!/usr/bin/env bash
# Host configuration end to end under Wine: host programs built with an embedded VORNEL_INI
# resource read it through the library's own reader; one without the resource gets an empty
# configuration.
# Usage: run_host_config_tests.sh WINEPREFIX HOST_NONE HOST_CRLF HOST_LF HOST_LARGE HOST_UTF16
set -u
export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shift
none=$1 crlf=$2 lf=$3 large=$4 utf16=$5

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
trap 'wineserver -k >/dev/null 2>&1; wineserver -w' EXIT
passed=0 failed=0

run() { wine "$1" 2>/dev/null | tr -d '\r'; }

check() {  # name, output, expected
  if [[ "$2" == "$3" ]]; then
    echo "ok: $1"; passed=$((passed + 1))
  else
    echo "FAILED: $1"; diff <(echo "$3") <(echo "$2") | sed 's/^/  /'; failed=$((failed + 1))
  fi
}

check "a host without the resource has an empty configuration" "$(run "$none")" "lookup=<none>"
expected='@@TOP=before any section
A]B@@K=v # kept
A]B@@K2=still A]B
SYSTEM@@MAC_TCP=2
SYSTEM@@SPACE= 
SYSTEM@@TRAILING=x  
lookup=2'
check "CR LF lines" "$(run "$crlf")" "$expected"
check "LF lines give the same entries" "$(run "$lf")" "$expected"
check "a text of more than 8192 bytes is read to its end" "$(run "$large")" 'SYSTEM@@LAST=end of text
SYSTEM@@MAC_TCP=1
lookup=1'
check "a UTF-16 text gives an empty configuration" "$(run "$utf16")" "lookup=<none>"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
