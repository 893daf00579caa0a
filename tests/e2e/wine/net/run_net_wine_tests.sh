#!/bin/sh
# Network identity under Wine, in a network namespace of this run's own (two veth pairs with
# chosen MAC and IPv4 addresses, no route out) with a host name and a private /etc/hosts of
# its own; the wineserver starts inside the namespace.
#   run_net_wine_tests.sh WINEPREFIX VORNELDLL NET_HOST
# With WMI: the three exports equal what Wine's WMI reports to the independent reader. With
# WMI made to fail: the test writes Connection keys for two of the adapters Wine reports (one
# PCI and wired, one USB and wireless) and checks the MAC list for several flag words against
# GetAdaptersInfo, the identifying MAC against GetAdaptersAddresses, and the local IP against
# the namespace's addresses by the ranking. Exits 77 (skipped) without the rights to make a
# namespace.
set -eu
export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all
dll=$2 host=$3
ns=vornel-wine-net-$$
name=vornel-wine-net-$$
work=$(mktemp -d)
failures=0
class='HKLM\System\CurrentControlSet\Control\Network\{4D36E972-E325-11CE-BFC1-08002BE10318}'

end_server() { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
cleanup() {
  ip netns exec "$ns" sh -c 'wineserver -k; wineserver -w' >/dev/null 2>&1 || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$ns" 2>/dev/null || { echo "cannot make a network namespace: skipped"; exit 77; }
n() { ip -n "$ns" "$@"; }
n link set lo up
n link add wa type veth peer name wb
n link add wc type veth peer name wd
n link set wa address 02:22:33:44:55:01
n link set wb address 02:22:33:44:55:02
n link set wc address 02:22:33:44:55:03
n link set wd address 02:22:33:44:55:04
n addr add 192.168.50.7/24 dev wa
n addr add 172.16.5.4/16 dev wb
for link in wa wb wc wd; do n link set "$link" up; done

export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
end_server
cp "$dll" "$work/VornelDll.dll"
cp "$host" "$work/net_wine_host.exe"
printf '127.0.0.1 localhost\n192.168.50.7 %s\n172.16.5.4 %s\n' "$name" "$name" > "$work/hosts"

# inside SCRIPT: runs a shell script in the namespace with the test's host name and hosts
# file, then ends the wineserver it started there.
inside() {
  ip netns exec "$ns" unshare -u sh -c '
    hostname "$1" && mount --bind "$2/hosts" /etc/hosts || exit 77
    cd "$2"
    eval "$3"
    status=$?
    wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
    exit $status' sh "$name" "$work" "$1" | tr -d '\r'
}
value() { printf '%s\n' "$1" | sed -n "s/^$2=//p"; }
expect() {
  if [ -n "$2" ] && [ "$2" = "$3" ]; then
    echo "ok   $1: $3"
  else
    echo "FAIL $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# With WMI.
out=$(inside 'wine net_wine_host.exe reader 2>/dev/null; echo "---"; wine net_wine_host.exe library VornelDll.dll 2>/dev/null')
reader=${out%%---*}
library=${out#*---}
for flags in 0xF7 0x01 0x00; do
  expect "with WMI, GetMACInfo:$flags is Win32_NetworkAdapter's physical list" "$(value "$reader" wmi-list)" \
    "$(value "$library" "mac:$flags")"
done
expect "with WMI, the identifying MAC is the connected adapter's" "$(value "$reader" wmi-connected)" "$(value "$library" id)"
expect "with WMI, the local IP is its configuration's first address" "$(value "$reader" wmi-ip)" "$(value "$library" ip)"

# Without WMI: Connection keys for the first two adapters Wine lists.
reader=$(inside 'WINEDLLOVERRIDES="mscoree,mshtml=;wbemprox=" wine net_wine_host.exe reader 2>/dev/null')
adapters=$(printf '%s\n' "$reader" | sed -n 's/^adapter=//p')
first=$(printf '%s\n' "$adapters" | sed -n 1p) second=$(printf '%s\n' "$adapters" | sed -n 2p)
[ -n "$first" ] && [ -n "$second" ] || { echo "FAIL Wine reports fewer than two adapters: $adapters"; exit 1; }
keys="wine reg add '$class\\${first% *}\\Connection' /v PnpInstanceID /d 'PCI\\VEN_8086&DEV_100E\\3&1' /f >/dev/null 2>&1
wine reg add '$class\\${first% *}\\Connection' /v MediaSubType /t REG_DWORD /d 1 /f >/dev/null 2>&1
wine reg add '$class\\${second% *}\\Connection' /v PnpInstanceID /d 'USB\\VID_0BDA&PID_8153\\1' /f >/dev/null 2>&1
wine reg add '$class\\${second% *}\\Connection' /v MediaSubType /t REG_DWORD /d 2 /f >/dev/null 2>&1"
library=$(inside "$keys
WINEDLLOVERRIDES='mscoree,mshtml=;wbemprox=' wine net_wine_host.exe library VornelDll.dll 2>/dev/null")
pci="${first#* };" usb="${second#* };"
others=$(printf '%s\n' "$adapters" | sed -n '3,$p' | while read -r adapter; do printf '%s;' "${adapter#* }"; done)
expect "without WMI, 0xF7: the two with keys" "$pci$usb" "$(value "$library" mac:0xF7)"
expect "without WMI, 0x01: the PCI one" "$pci" "$(value "$library" mac:0x01)"
expect "without WMI, 0x02: the USB one" "$usb" "$(value "$library" mac:0x02)"
expect "without WMI, 0x10: the wired one" "$pci" "$(value "$library" mac:0x10)"
expect "without WMI, 0x20: the wireless one" "$usb" "$(value "$library" mac:0x20)"
expect "without WMI, 0x08: the ones without keys" "${others:-LimitsOfAuthority}" "$(value "$library" mac:0x08)"
expect "without WMI, 0x00: nothing" LimitsOfAuthority "$(value "$library" mac:0x00)"
expect "without WMI, the identifying MAC is the first operational adapter" "$(value "$reader" up)" "$(value "$library" id)"
expect "without WMI, the local IP is the host name's best-ranked address" 172.16.5.4 "$(value "$library" ip)"

[ "$failures" -eq 0 ]
