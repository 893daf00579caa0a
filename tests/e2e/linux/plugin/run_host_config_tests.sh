#!/usr/bin/env bash
# Host configuration end to end on Linux: a host executable carrying a .vornel_ini section
# (added with objcopy) reads it through the library's own reader; one without the section
# gets an empty configuration.
# Usage: run_host_config_tests.sh HOST_PROGRAM OBJCOPY
set -u
host=$1 objcopy=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# Runs a copy of the host carrying the given file as its .vornel_ini section ("" for none).
run_with_section() {
  local exe="$work/host_$RANDOM"
  if [[ -z "$1" ]]; then
    cp "$host" "$exe"
  else
    "$objcopy" --add-section .vornel_ini="$1" "$host" "$exe" || return 1
  fi
  (cd "$work" && "$exe")
}

check() {  # name, output, expected
  if [[ "$2" == "$3" ]]; then
    echo "ok: $1"; passed=$((passed + 1))
  else
    echo "FAILED: $1"; diff <(echo "$3") <(echo "$2") | sed 's/^/  /'; failed=$((failed + 1))
  fi
}

check "a host without the section has an empty configuration" "$(run_with_section "")" "lookup=<none>"

printf '%s\r\n' 'top=before any section' '[System] # the one section the library reads' 'Mac_Tcp = 1' \
  ' indented=ignored' '#comment=ignored' 'empty=' 'space= ' 'trailing=x  ' '[A]B]' 'k=v # kept' '[]' \
  'k2=still A]B' '[system]' 'MAC_TCP=2' > "$work/crlf.ini"
expected='@@TOP=before any section
A]B@@K=v # kept
A]B@@K2=still A]B
SYSTEM@@MAC_TCP=2
SYSTEM@@SPACE= 
SYSTEM@@TRAILING=x  
lookup=2'
check "CR LF lines" "$(run_with_section "$work/crlf.ini")" "$expected"
tr -d '\r' < "$work/crlf.ini" > "$work/lf.ini"
check "LF lines give the same entries" "$(run_with_section "$work/lf.ini")" "$expected"

{
  printf '[SYSTEM]\nMAC_TCP=1\n'
  for i in $(seq 1 600); do printf '# filler line %04d\n' "$i"; done
  printf 'LAST=end of text'
} > "$work/large.ini"
check "a text of more than 8192 bytes is read to its end" "$(run_with_section "$work/large.ini")" \
  'SYSTEM@@LAST=end of text
SYSTEM@@MAC_TCP=1
lookup=1'

printf '[SYSTEM]\r\nMAC_TCP=1\r\n' | iconv -f ASCII -t UTF-16 > "$work/utf16.ini"
check "a UTF-16 text gives an empty configuration" "$(run_with_section "$work/utf16.ini")" "lookup=<none>"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
