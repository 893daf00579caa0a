#!/bin/sh
# Network identity end to end in a network namespace of this run's own:
#   run_net_tests.sh SCENARIO NET_HOST LIBRARY
# The namespace holds two veth pairs with chosen MAC and IPv4 addresses and no route out;
# each call runs with a host name of its own and a private /etc/hosts naming it, so no name
# query leaves the machine. "one-device" calls see a scratch /sys/class/net in which va is a
# wired PCI interface, "with-devices" calls one where vc is a wireless one too. Exits 77 (skipped) without the rights to make
# a namespace.
set -eu
scenario=$1 host=$2 library=$3
ns=vornel-net-$$
name=vornel-net-$$
work=$(mktemp -d)
failures=0

cleanup() {
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$ns" 2>/dev/null || { echo "cannot make a network namespace: skipped"; exit 77; }

n() { ip -n "$ns" "$@"; }
n link set lo up
n link add va type veth peer name vb
n link add vc type veth peer name vd
n link set va address 02:11:22:33:44:55
n link set vb address 02:11:22:33:44:66
n link set vc address 02:11:22:33:44:77
n link set vd address 02:11:22:33:44:88
n addr add 10.1.0.1/24 dev va
n addr add 192.168.50.7/24 dev va
n addr add 202.96.1.1/24 dev va
n addr add 10.1.0.2/24 dev vb
n addr add 172.16.5.4/16 dev vb
n link set va up
n link set vb up
pci=$(ls -d /sys/bus/pci/devices/* 2>/dev/null | head -n 1)

# run HOSTS_LINES SYSFS(plain|with-devices) ARGS...: the host's output inside the namespace.
run() {
  printf '127.0.0.1 localhost\n%b' "$1" > "$work/hosts"
  sysfs=$2
  shift 2
  ip netns exec "$ns" unshare -u sh -c '
    set -e
    hostname "$1"
    mount --bind "$2/hosts" /etc/hosts
    if [ "$3" != plain ]; then
      mount -t tmpfs vornel-net /sys/class/net
      mkdir /sys/class/net/va
      ln -s "$(readlink -f "$4")" /sys/class/net/va/device
    fi
    if [ "$3" = with-devices ]; then
      mkdir /sys/class/net/vc /sys/class/net/vc/wireless
      ln -s "$(readlink -f "$4")" /sys/class/net/vc/device
    fi
    shift 4
    exec "$@"' sh "$name" "$work" "$sysfs" "${pci:-/nonexistent}" "$host" "$library" "$@"
}

expect() {
  title=$1 wanted=$2 got=$3
  if [ "$got" = "$wanted" ]; then
    echo "ok   $title: $got"
  else
    echo "FAIL $title: expected '$wanted', got '$got'"
    failures=$((failures + 1))
  fi
}

# The interfaces but loopback in interface-index order, as "name mac" lines.
links() {
  n -o link show | sed -n 's/^[0-9]*: \([^:@]*\)[:@].* link\/ether \([0-9a-f:]*\).*/\1 \2/p'
}
hyphens() { tr ':' '-'; }
list_of() {  # the MAC list of the named interfaces, in index order
  links | while read -r ifname mac; do
    for wanted in "$@"; do [ "$ifname" = "$wanted" ] && printf '%s;' "$(echo "$mac" | hyphens)"; done
  done
}

case "$scenario" in
mac_lists)
  # Without devices every interface is root-enumerated: only 0x08 lists them.
  expect "0x08 lists every interface" "$(list_of va vb vc vd)" "$(run '' plain mac 0x08)"
  expect "0xF7 leaves software interfaces out" LimitsOfAuthority "$(run '' plain mac 0xF7)"
  expect "0x01 finds no PCI interface" LimitsOfAuthority "$(run '' plain mac 0x01)"
  [ -n "$pci" ] || { echo "no PCI device on this machine: the device cases are skipped"; exit $((failures ? 1 : 77)); }
  expect "0xF7 with devices" "$(list_of va vc)" "$(run '' with-devices mac 0xF7)"
  expect "0x01 with devices" "$(list_of va vc)" "$(run '' with-devices mac 0x01)"
  expect "0x10: the wired one" "$(list_of va)" "$(run '' with-devices mac 0x10)"
  expect "0x20: the wireless one" "$(list_of vc)" "$(run '' with-devices mac 0x20)"
  expect "0x08 with devices: the rest" "$(list_of vb vd)" "$(run '' with-devices mac 0x08)"
  expect "0x0C: no PCMCIA, the root ones" "$(list_of vb vd)" "$(run '' with-devices mac 0x0C)"
  expect "0x40: no rule" LimitsOfAuthority "$(run '' with-devices mac 0x40)"
  ;;
identifying_mac)
  # The first operational adapter with an IPv4 address, in index order: va or vb.
  first=$(links | awk '$1 == "va" || $1 == "vb" { print $2; exit }' | hyphens | tr 'a-f' 'A-F')
  expect "the first operational adapter" "$first" "$(run '' plain id)"
  n link set va down
  n link set vb down
  # No operational adapter and no PCI adapter: the MAC list for 0xF7, here empty.
  expect "nothing operational, nothing PCI" LimitsOfAuthority "$(run '' plain id)"
  if [ -n "$pci" ]; then
    expect "nothing operational: the first PCI adapter" "$(list_of va | tr -d ';' | tr 'a-f' 'A-F')" \
      "$(run '' with-devices id)"
  fi
  ;;
single_adapter_ip)
  [ -n "$pci" ] || { echo "no PCI device on this machine: skipped"; exit 77; }
  # 10.x has no rank: only the single-adapter rule gives it.
  expect "one ordinary adapter: the first address" 10.1.0.1 "$(run "10.1.0.1 $name\n" one-device ip)"
  expect "two ordinary adapters: the ranking decides" LimitsOfAuthority "$(run "10.1.0.1 $name\n" with-devices ip)"
  ;;
own_tcp_ip)
  # No ordinary adapter and no ranked address: only the process's own connection tells.
  hosts="10.1.0.1 $name\n10.1.0.2 $name\n"
  expect "no connection: no address" LimitsOfAuthority "$(run "$hosts" plain ip)"
  expect "the local end of the own connection" 10.1.0.2 "$(run "$hosts" plain tcp-ip 10.1.0.1 10.1.0.2)"
  expect "the other direction" 10.1.0.1 "$(run "$hosts" plain tcp-ip 10.1.0.2 10.1.0.1)"
  ;;
ranked_ip)
  expect "172 ranks above 192" 172.16.5.4 "$(run "192.168.50.7 $name\n172.16.5.4 $name\n" plain ip)"
  expect "202 ranks above 172" 202.96.1.1 "$(run "172.16.5.4 $name\n202.96.1.1 $name\n" plain ip)"
  expect "no ranked address" LimitsOfAuthority "$(run "10.1.0.1 $name\n" plain ip)"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac
[ "$failures" -eq 0 ]
