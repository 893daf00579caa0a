#!/bin/sh
# A FIFO bound over a file the library or the C library reads for it, in a private mount
# namespace: every export answers as it does without the FIFO, and none waits for a writer
# that never comes (the host runs under alarm, which ends it instead of hanging the test).
#   run_fifo_sources.sh HOST LIBRARY
# The processor list is what the C library's processor count would open blocking. Where the
# firmware serial file exists it is made a FIFO in both runs, so that the BIOS serial goes on
# to the firmware area, whose reader asks for the page size and the processors.
# Exits 77 (skipped) when this user may make no mount namespace.
set -eu
host=$1 library=$2
if unshare -m true 2>/dev/null; then
  options=-m
elif unshare -r -m true 2>/dev/null; then
  options="-r -m"
else
  echo "no mount namespace for this user: skipped"
  exit 77
fi
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
mkfifo "$files/fifo"
# shellcheck disable=SC2086
unshare $options --propagation private sh -c '
  set -e
  files=$1 host=$2 library=$3
  answers() { perl -e "alarm 30; exec @ARGV or exit 127" "$host" "$library" --answers-under-locale C; }
  serial=/sys/class/dmi/id/product_serial
  if [ -e "$serial" ]; then mount --bind "$files/fifo" "$serial"; fi
  answers > "$files/plain"
  mount --bind "$files/fifo" /sys/devices/system/cpu/online
  [ -p /sys/devices/system/cpu/online ] || { echo "the FIFO is not in place"; exit 1; }
  answers > "$files/fifo-answers"
' sh "$files" "$host" "$library" || { echo "a run ended with status $? (142: woken by the alarm, it waited on the FIFO)"; exit 1; }
if ! diff "$files/plain" "$files/fifo-answers"; then
  echo "the answers differ with a FIFO over the processor list"
  exit 1
fi
echo "the answers are the same with a FIFO over the processor list ($(wc -l < "$files/plain") exports)"
