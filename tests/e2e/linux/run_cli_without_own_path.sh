#!/bin/sh
# The vornel program when it cannot read its own path (/proc hidden in a mount namespace of
# the test's own): it must fail with a clear message and load nothing, not even a library
# planted in LD_LIBRARY_PATH (whose constructor would leave a mark).
#   run_cli_without_own_path.sh VORNEL_PROGRAM
# Exits 77 (skipped) when no mount namespace or no C compiler is to be had.
set -eu
skip=77
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if unshare -m true 2>/dev/null; then
  options=-m
elif unshare -r -m true 2>/dev/null; then
  options="-r -m"
else
  echo "no mount namespace for this user: skipped"
  exit $skip
fi
cat >"$work/planted.c" <<'SOURCE'
#include <stdio.h>
#include <stdlib.h>
__attribute__((constructor)) static void Planted(void) {
  FILE* mark = fopen(getenv("VORNEL_PLANTED_MARK"), "w");
  if (mark != NULL) fclose(mark);
}
SOURCE
cc -shared -fPIC -o "$work/libvornel.so" "$work/planted.c" || { echo "no C compiler: skipped"; exit $skip; }

# shellcheck disable=SC2086
unshare $options sh -c '
  mount -t tmpfs vornel-no-proc /proc || exit 77
  status=0
  LD_LIBRARY_PATH="$1" VORNEL_PLANTED_MARK="$1/mark" "$2" >"$1/out" 2>"$1/err" || status=$?
  echo "$status" >"$1/status"' sh "$work" "$program" || exit $?

status=$(cat "$work/status")
if [ -e "$work/mark" ]; then
  echo "FAIL: the library planted in LD_LIBRARY_PATH was loaded" >&2
  exit 1
fi
if [ "$status" -eq 0 ]; then
  echo "FAIL: vornel succeeded without knowing where it lies" >&2
  exit 1
fi
if ! grep -q "/proc/self/exe" "$work/err"; then
  echo "FAIL: the message does not say why:" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "vornel refused to load by a bare name: $(cat "$work/err")"
