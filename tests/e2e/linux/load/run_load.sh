#!/bin/sh
# Runs the load host in namespaces of its own, so that nothing it does reaches the network:
# a network namespace with a veth pair of the test's own (10.97.0.1/24 on one end), a host
# name of its own that a private /etc/hosts resolves, so no name query is ever sent.
#   run_load.sh HOST LIBRARY MODE ARGS...      (see load_host.cpp)
# A user who may not make the namespaces makes them inside a user namespace of its own.
# Exits 77 (skipped) when neither is allowed.
set -eu
host=$1 library=$2
shift 2
if unshare -n -u -m true 2>/dev/null; then
  options="-n -u -m"
elif unshare -r -n -u -m true 2>/dev/null; then
  options="-r -n -u -m"
else
  echo "no network, UTS and mount namespaces for this user: skipped"
  exit 77
fi
name="vornel-load-$$"
# The C library's per-thread cache of freed blocks counts as heap in use, so a freed block
# that lands there or not would move the heap figure; without the cache the figure is exactly
# what is allocated.
export GLIBC_TUNABLES=glibc.malloc.tcache_count=0
# shellcheck disable=SC2086
exec unshare $options sh -c '
  set -e
  name=$1 host=$2 library=$3
  shift 3
  hostname "$name" || exit 77
  ip link set lo up || exit 77
  ip link add vl0 type veth peer name vl1 || exit 77
  ip link set vl0 address 02:00:5e:10:00:01
  ip addr add 10.97.0.1/24 dev vl0
  ip link set vl0 up
  ip link set vl1 up
  hosts=$(mktemp)
  printf "127.0.0.1 localhost\n10.97.0.1 %s\n" "$name" > "$hosts"
  mount --bind "$hosts" /etc/hosts || exit 77
  status=0
  "$host" "$library" "$@" || status=$?
  rm -f "$hosts"
  exit $status' sh "$name" "$host" "$library" "$@"
