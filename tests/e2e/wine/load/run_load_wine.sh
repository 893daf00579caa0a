#!/usr/bin/env bash
# VornelDll.dll under load in Wine, in namespaces of the test's own so that nothing reaches the
# network: a network namespace with a veth pair (10.97.0.1/24 on one end), a host name of its
# own that a private /etc/hosts resolves. One Wine prefix, made by the test, for all four runs.
# Usage: run_load_wine.sh WINEPREFIX VORNELDLL LOAD_HOST BALANCE_CALLS SOAK_CALLS THREADS ROUNDS
# (the com run makes BALANCE_CALLS / 10 rounds). Exits 77 when the namespaces cannot be made.
set -u
if [[ "${VORNEL_LOAD_INSIDE:-}" != 1 ]]; then
  if unshare -n -u -m true 2>/dev/null; then
    options="-n -u -m"
  elif unshare -r -n -u -m true 2>/dev/null; then
    options="-r -n -u -m"
  else
    echo "no network, UTS and mount namespaces for this user: skipped"
    exit 77
  fi
  # shellcheck disable=SC2086
  exec env VORNEL_LOAD_INSIDE=1 unshare $options bash "$0" "$@"
fi

name="vornel-load-$$"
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

export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
dll=$2 host=$3 balance_calls=$4 soak_calls=$5 threads=$6 rounds=$7
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1; wineserver -w; rm -rf "$work" "$hosts"' EXIT
cp "$dll" "$work/VornelDll.dll"
cp "$host" "$work/load_host.exe"
library="Z:${work//\//\\}\\VornelDll.dll"

failed=0
run() {
  echo "== load_host $*"
  wine "$work/load_host.exe" "$library" "$@" 2>/dev/null | tr -d '\r'
  local status=${PIPESTATUS[0]}
  if [[ $status -ne 0 ]]; then
    echo "FAILED: load_host $* (status $status)"
    failed=1
  fi
}
run balance "$balance_calls"
run com $((balance_calls / 10))
run soak "$soak_calls"
run threads "$threads" "$rounds"
exit $failed
