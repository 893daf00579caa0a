#!/bin/sh
# Network identity end to end in a network namespace of this run's own:
#   run_net_tests.sh SCENARIO NET_HOST LIBRARY
# The namespace holds two veth pairs with chosen MAC and IPv4 addresses and no route out;
# each call runs with a host name of its own and a private /etc/hosts naming it (the library
# reads neither: the own name resolves to the interfaces' addresses), so no name query leaves
# the machine. Some calls see a scratch /sys/class/net that gives chosen interfaces a PCI
# device (wired or wireless). "no_own_sysfs" runs in a
# plain network namespace that keeps the host's sysfs. Exits 77 (skipped) without the rights
# to make a namespace.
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

# run HOSTS_LINES DEVICES ARGS...: the host's output inside the namespace. DEVICES is "plain"
# (the namespace's own sysfs: every interface a software one) or the interfaces that a scratch
# /sys/class/net gives the PCI function $pci as their device, each "NAME" (wired) or
# "NAME:wireless"; a scratch entry carries the index and address of the namespace's interface
# of that name, as sysfs would.
run() {
  printf '127.0.0.1 localhost\n%b' "$1" > "$work/hosts"
  devices=$2
  shift 2
  ip netns exec "$ns" unshare -u sh -c '
    set -e
    hostname "$1"
    mount --bind "$2/hosts" /etc/hosts
    if [ "$3" != plain ]; then
      scratch=$(mktemp -d)
      for item in $3; do
        entry=$scratch/${item%%:*}
        mkdir "$entry"
        cat "/sys/class/net/${item%%:*}/ifindex" > "$entry/ifindex"
        cat "/sys/class/net/${item%%:*}/address" > "$entry/address"
        [ "$item" = "${item%:wireless}" ] || mkdir "$entry/wireless"
      done
      mount -t tmpfs vornel-net /sys/class/net
      for entry in "$scratch"/*; do
        cp -r "$entry" /sys/class/net/
        ln -s "$(readlink -f "$4")" "/sys/class/net/${entry##*/}/device"
      done
      rm -rf "$scratch"
    fi
    shift 4
    exec "$@"' sh "$name" "$work" "$devices" "${pci:-/nonexistent}" "$host" "$library" "$@"
}

# The namespace's own IPv4 addresses as the library resolves its own name: those of the
# interfaces but loopback in index order, then loopback's.
own_addresses() {
  n -o -4 addr show | awk '$2 != "lo" { sub("/.*", "", $4); print $4 }'
  n -o -4 addr show dev lo | awk '{ sub("/.*", "", $4); print $4 }'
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
  # vc wired and vd wireless on PCI, both without a link (no WMI adapter is connected).
  expect "0xF7 with devices" "$(list_of vc vd)" "$(run '' 'vc vd:wireless' mac 0xF7)"
  expect "0x01 with devices" "$(list_of vc vd)" "$(run '' 'vc vd:wireless' mac 0x01)"
  expect "0x10: the wired one" "$(list_of vc)" "$(run '' 'vc vd:wireless' mac 0x10)"
  expect "0x20: the wireless one" "$(list_of vd)" "$(run '' 'vc vd:wireless' mac 0x20)"
  expect "0x08 with devices: the rest" "$(list_of va vb)" "$(run '' 'vc vd:wireless' mac 0x08)"
  expect "0x0C: no PCMCIA, the root ones" "$(list_of va vb)" "$(run '' 'vc vd:wireless' mac 0x0C)"
  expect "0x40: no rule" LimitsOfAuthority "$(run '' 'vc vd:wireless' mac 0x40)"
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
    expect "nothing operational: the first PCI adapter" "$(list_of vc vd | cut -d';' -f1 | tr 'a-f' 'A-F')" \
      "$(run '' 'vc vd' id)"
  fi
  ;;
single_adapter_ip)
  [ -n "$pci" ] || { echo "no PCI device on this machine: skipped"; exit 77; }
  # The first address of the lowest-indexed interface (10.x has no rank): only the
  # single-adapter rule gives it.
  first=$(own_addresses | head -n 1)
  expect "one ordinary adapter: the first own address" "$first" "$(run '' vc ip)"
  expect "two ordinary adapters: the ranking decides" 202.96.1.1 "$(run '' 'vc vd' ip)"
  ;;
own_tcp_ip)
  # No ordinary adapter and no ranked address (loopback stays up without its address, so the
  # two ends still reach each other): only the process's own connection tells.
  n addr del 127.0.0.1/8 dev lo
  n addr del 192.168.50.7/24 dev va
  n addr del 202.96.1.1/24 dev va
  n addr del 172.16.5.4/16 dev vb
  expect "no connection: no address" LimitsOfAuthority "$(run '' plain ip)"
  expect "the local end of the own connection" 10.1.0.2 "$(run '' plain tcp-ip 10.1.0.1 10.1.0.2)"
  expect "the other direction" 10.1.0.1 "$(run '' plain tcp-ip 10.1.0.2 10.1.0.1)"
  ;;
ranked_ip)
  # No ordinary adapter: the ranking over every own address.
  expect "202 ranks above the rest" 202.96.1.1 "$(run '' plain ip)"
  n addr del 202.96.1.1/24 dev va
  expect "172 ranks above 192" 172.16.5.4 "$(run '' plain ip)"
  n addr del 172.16.5.4/16 dev vb
  n addr del 192.168.50.7/24 dev va
  expect "loopback last and ranked lowest" 127.0.0.1 "$(run '' plain ip)"
  n link set lo down
  expect "no ranked address" LimitsOfAuthority "$(run '' plain ip)"
  ;;
own_name)
  # /etc/hosts as Debian writes it, and one naming an address no interface carries: neither
  # is read for the own name; the answer is an address of an interface of the namespace.
  for hosts in "127.0.1.1 $name\n" "198.51.100.7 $name\n" ""; do
    got=$(run "$hosts" plain ip)
    expect "hosts '$(printf '%b' "$hosts" | tr -d '\n')': the ranked own address" 202.96.1.1 "$got"
    own_addresses | grep -qx "$got" || { echo "FAIL $got is no address of an interface"; failures=$((failures + 1)); }
  done
  if [ -n "$pci" ]; then
    expect "Debian hosts, one ordinary adapter" "$(own_addresses | head -n 1)" "$(run "127.0.1.1 $name\n" vc ip)"
  fi
  ;;
no_own_sysfs)
  # A plain network namespace keeps the host's sysfs, which shows the host's interfaces. One
  # of them with a device, and an interface of the same name and index here (another address):
  # no answer may name the host's interface, nor take this one for it.
  host_if=""
  for dir in /sys/class/net/*; do
    [ -e "$dir/device" ] || continue
    host_if=${dir##*/} host_index=$(cat "$dir/ifindex") host_mac=$(cat "$dir/address")
    break
  done
  [ -n "$host_if" ] || { echo "no host interface with a device: skipped"; exit 77; }
  out=$(unshare -n sh -c '
    set -e
    ip link set lo up
    ip link add "$1" index "$2" type veth peer name vornel-p0
    ip link set "$1" address 02:11:22:33:44:99
    ip link set vornel-p0 address 02:11:22:33:44:9a
    ip link set "$1" up
    ip link set vornel-p0 up
    for call in "mac 0xF7" "mac 0x08" id; do
      # shellcheck disable=SC2086
      echo "$call=$("$3" "$4" $call)"
    done' sh "$host_if" "$host_index" "$host" "$library") || { echo "cannot make the namespace: skipped"; exit 77; }
  echo "$out"
  case "$(echo "$out" | tr 'A-F' 'a-f')" in
  *"$(echo "$host_mac" | tr ':' '-')"* | *"$host_mac"*) echo "FAIL the host's $host_if appears"; failures=$((failures + 1)) ;;
  esac
  expect "0xF7: nothing physical here" "mac 0xF7=LimitsOfAuthority" "$(echo "$out" | grep '^mac 0xF7=')"
  expect "0x08: this namespace's two links, the peer made first" "mac 0x08=02-11-22-33-44-9a;02-11-22-33-44-99;" "$(echo "$out" | grep '^mac 0x08=')"
  expect "no identifying MAC" "id=LimitsOfAuthority" "$(echo "$out" | grep '^id=')"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac
[ "$failures" -eq 0 ]
