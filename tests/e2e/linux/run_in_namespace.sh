#!/bin/sh
# Runs the host program in a namespace of its own where the test sets one machine fact:
#   run_in_namespace.sh hostname HOST_NAME COMPUTER_NAME HOST LIBRARY
#   run_in_namespace.sh bios-date MM/DD/YYYY HOST LIBRARY
# A user who may not make the namespace itself makes it inside a user namespace of its own
# (unshare -r). Exits 77 (skipped) when neither is allowed.
set -eu
skip=77

# The unshare options that make a namespace of kind $1 ("-u", "-m") for this user.
namespace_options() {
  if unshare "$1" true 2>/dev/null; then
    echo "$1"
  elif unshare -r "$1" true 2>/dev/null; then
    echo "-r $1"
  else
    return 1
  fi
}
mode=$1
shift
case "$mode" in
hostname)
  name=$1 expected=$2 host=$3 library=$4
  options=$(namespace_options -u) || { echo "no UTS namespace for this user: skipped"; exit $skip; }
  # shellcheck disable=SC2086
  exec unshare $options sh -c 'hostname "$1" || exit 77; exec "$3" "$4" --computer-name "$2"' sh \
    "$name" "$expected" "$host" "$library"
  ;;
bios-date)
  date=$1 host=$2 library=$3
  options=$(namespace_options -m) || { echo "no mount namespace for this user: skipped"; exit $skip; }
  # A private mount namespace with a firmware date file of the test's own: bound over the
  # real dmi directory where there is one, else on a scratch /sys/class.
  # shellcheck disable=SC2086
  exec unshare $options sh -c '
    set -e
    files=$(mktemp -d)
    printf "%s\n" "$1" > "$files/bios_date"
    if [ -d /sys/class/dmi/id ]; then
      mount --bind "$files" /sys/class/dmi/id || exit 77
    else
      mount -t tmpfs vornel-test /sys/class || exit 77
      mkdir -p /sys/class/dmi/id
      cp "$files/bios_date" /sys/class/dmi/id/bios_date
    fi
    status=0
    "$2" "$3" --bios-date "$1" || status=$?
    rm -rf "$files"
    exit $status' sh "$date" "$host" "$library"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
