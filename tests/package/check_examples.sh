#!/bin/sh
# The example hosts against an installed tree: their lines agree with each other (the GUID,
# fresh on every call, aside) and with the installed vornel program, and every GUID has its
# shape.
#
#   check_examples.sh PROGRAM-OUTPUT HOST-OUTPUT...
#
# PROGRAM-OUTPUT is a file of what the installed vornel program printed, each HOST-OUTPUT a
# file of one host's lines.
set -eu
program=$(cat "$1")
shift
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

first=$1
for output in "$@"; do
  lines=$(grep -c '' "$output" || true)
  [ "$lines" -eq 13 ] || fail "$output has $lines lines, not 13"
  grep -Eq '^GUID: \{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$' "$output" ||
    fail "$output has no GUID of the form {8-4-4-4-12}"
  if [ "$(grep -v '^GUID: ' "$first")" != "$(grep -v '^GUID: ' "$output")" ]; then
    fail "$output differs from $first:"
    grep -v '^GUID: ' "$first" >"$output.expected"
    grep -v '^GUID: ' "$output" | diff "$output.expected" - | sed 's/^/      /' || true
  fi
done

# The installed program prints the same CPU serial and computer name.
for pair in 'CPUSerial:CPU serial' 'ComputerName:Computer name'; do
  name=${pair%%:*}
  label=${pair#*:}
  from_host=$(sed -n "s/^$name: //p" "$first")
  from_program=$(printf '%s\n' "$program" | sed -n "s/^$label: *//p")
  [ -n "$from_host" ] && [ "$from_host" = "$from_program" ] ||
    fail "$name: the hosts say '$from_host', the installed vornel program '$from_program'"
done

if [ "$failures" -ne 0 ]; then
  echo "examples: $failures problem(s)"
  exit 1
fi
echo "examples: $# hosts agree, with each other and with the installed vornel program"
