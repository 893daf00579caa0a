#!/bin/sh
# The library beside its floor: each figure timed on libvornel.so (loaded by path, as a host
# does: round/library.c) and on plain C that makes the same reads and gives the same answers
# (round/floor.c), both pinned to one core, medians of 11 batches (of 11 fresh processes for
# the one-shot figures). The native round runs round/library.c with the core linked in and
# its snapshot marked empty (vornel_round_native), beside the floor's native reads. Prints the
# table of ratios; asserts nothing about time.
#   tests/bench/run.sh [BUILD_DIR]          (default build/linux; builds what it needs)
# The scale series runs in fixture trees and namespaces of its own (disks in a tree of /sys,
# mounts in a private mount namespace, interfaces in a network namespace with its own sysfs,
# own TCP connections on the loopback of a network namespace with a private /etc/hosts):
# the namespaces need root, or a user who may make them, and are skipped otherwise. VORNEL_BENCH_CORE picks the core (default 1).
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build/linux}
ninja -C "$build" vornel_shared vornel_round_library vornel_round_native vornel_round_floor vornel_disk_scale >/dev/null
library_file=$(realpath "$build/libvornel.so")
library_program=$(realpath "$build/vornel_round_library")
floor_program=$(realpath "$build/vornel_round_floor")
native_program=$(realpath "$build/vornel_round_native")
core=${VORNEL_BENCH_CORE:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

library() { taskset -c "$core" "$library_program" "$library_file" "$@"; }
floor() { taskset -c "$core" "$floor_program" "$@"; }
# The median of one figure over 11 fresh processes: "fresh NAME COMMAND...".
fresh() {
  name=$1
  shift
  for _ in 1 2 3 4 5 6 7 8 9 10 11; do "$@" | awk -v n="$name" '$1 == n { print $2 }'; done | sort -n | sed -n 6p
}
value() { awk -v n="$1" '$1 == n { print $2 }' "$2"; }
row() {  # figure, library ns, floor ns[, note]
  awk -v f="$1" -v l="$2" -v b="$3" -v note="${4:-}" \
    'BEGIN { printf "| %-46s | %10.1f | %10.1f | %5.2fx | %s\n", f, l / 1000, b / 1000, (b > 0 ? l / b : 0), note }'
}

library answers > "$work/library.answers"
floor answers > "$work/floor.answers"
if cmp -s "$work/library.answers" "$work/floor.answers"; then
  echo "answers: the library and the floor give the same twelve answers (the GUID aside)"
else
  echo "answers: the floor differs from the library on this machine (its figures compare other work):"
  diff "$work/library.answers" "$work/floor.answers" | sed 's/^/  /' || true
fi
echo
echo "| figure                                         |  library µs |   floor µs | ratio |"
echo "|---|---|---|---|"
library round > "$work/library.round"
floor round > "$work/floor.round"
row "warm round of the 13 exports" "$(value warm-round "$work/library.round")" "$(value warm-round "$work/floor.round")"
row "warm GetVornel" "$(value warm-vornel "$work/library.round")" "$(value warm-vornel "$work/floor.round")"
row "warm GetHardware" "$(value warm-hardware "$work/library.round")" "$(value warm-hardware "$work/floor.round")"
row "fresh process: dlopen + first round" "$(fresh first library first)" "$(fresh first floor first)" "floor: snapshot + round"
licence=$(fresh licence library licence)
row "licence check: dlopen + first GetMachineCode" "$licence" "$(fresh licence floor licence)" "floor: whole snapshot"
row "licence check against the one fact" "$licence" "$(fresh licence-fact floor licence-fact)" "floor: its one fact"
row "snapshot load (first GetCPUSerial)" "$(fresh snapshot library snapshot)" "$(fresh snapshot floor snapshot)"

# The native round: the thirteen exports with no snapshot values, each from its native source
# (the core and the Linux backend linked into the host program, the snapshot marked empty).
taskset -c "$core" "$native_program" - native-answers > "$work/library.native-answers"
floor native-answers > "$work/floor.native-answers"
if ! cmp -s "$work/library.native-answers" "$work/floor.native-answers"; then
  echo "native answers: the floor differs from the library on this machine:"
  diff "$work/library.native-answers" "$work/floor.native-answers" | sed 's/^/  /' || true
fi
taskset -c "$core" "$native_program" - native > "$work/library.native"
floor native > "$work/floor.native"
row "native round (no snapshot values)" "$(value warm-round "$work/library.native")" "$(value warm-round "$work/floor.native")"

# ---- scale series

# Disks: fixture trees of 1 and of 20 virtio disks; the library's first disk serial (the core
# and the Linux backend reading the tree, the snapshot loaded afresh) against the floor's.
make_disk_tree() {  # DIR COUNT: disks vda, vdb, ... with serials SERIAL-vda, ...
  tree=$1 count=$2 i=0
  for letter in a b c d e f g h i j k l m n o p q r s t u v w x y z; do
    [ "$i" -lt "$count" ] || break
    slot=$(printf '0000:00:%02x.0' $((i + 4)))
    disk="sys/devices/pci0000:00/$slot/virtio$i/block/vd$letter"
    mkdir -p "$tree/$disk" "$tree/sys/block" "$tree/sys/class/block" "$tree/sys/dev/block"
    echo "254:$((i * 16))" > "$tree/$disk/dev"
    echo 0 > "$tree/$disk/removable"
    echo "SERIAL-vd$letter" > "$tree/$disk/serial"
    ln -s "../../../virtio$i" "$tree/$disk/device"
    ln -s "../devices/pci0000:00/$slot/virtio$i/block/vd$letter" "$tree/sys/block/vd$letter"
    ln -s "../../devices/pci0000:00/$slot/virtio$i/block/vd$letter" "$tree/sys/class/block/vd$letter"
    ln -s "../../devices/pci0000:00/$slot/virtio$i/block/vd$letter" "$tree/sys/dev/block/254:$((i * 16))"
    i=$((i + 1))
  done
}
make_disk_tree "$work/disks1" 1
make_disk_tree "$work/disks20" 20
taskset -c "$core" "$build/vornel_disk_scale" "$work/disks1" > "$work/disks1.out"
taskset -c "$core" "$build/vornel_disk_scale" "$work/disks20" > "$work/disks20.out"
if [ "$(value library-answer "$work/disks20.out")" != "$(value floor-answer "$work/disks20.out")" ]; then
  echo "disks: the library and the floor answer differently over the tree of 20 disks"
fi
row "first disk serial with 20 disks (fixture tree)" "$(value library-disks "$work/disks20.out")" \
  "$(value floor-disks "$work/disks20.out")"
row "  per disk, in ns (against 1)" \
  "$(awk -v a="$(value library-disks "$work/disks20.out")" -v b="$(value library-disks "$work/disks1.out")" 'BEGIN { print (a - b) / 19 * 1000 }')" \
  "$(awk -v a="$(value floor-disks "$work/disks20.out")" -v b="$(value floor-disks "$work/disks1.out")" 'BEGIN { print (a - b) / 19 * 1000 }')"
namespaces() { unshare "$@" true 2>/dev/null; }

if namespaces -m; then
  # Mounts: tmpfs file systems in a private mount namespace; warm GetVornel at 0 and 2000.
  # with_mounts COUNT COMMAND...: COMMAND in a private mount namespace with COUNT more mounts.
  with_mounts() {
    unshare -m --propagation private sh -c '
      set -e
      work=$1 count=$2
      shift 2
      mkdir -p "$work/mounts"
      i=0
      while [ "$i" -lt "$count" ]; do mkdir -p "$work/mounts/$i"; mount -t tmpfs -o size=4k none "$work/mounts/$i"; i=$((i + 1)); done
      "$@"' sh "$work" "$@"
  }
  with_mounts 2000 taskset -c "$core" "$library_program" "$library_file" round > "$work/library.mounts"
  with_mounts 2000 taskset -c "$core" "$floor_program" round > "$work/floor.mounts"
  row "warm GetVornel with 2000 more mounts" "$(value warm-vornel "$work/library.mounts")" "$(value warm-vornel "$work/floor.mounts")"
  row "  per mount, in ns (against no extra mounts)" \
    "$(awk -v a="$(value warm-vornel "$work/library.mounts")" -v b="$(value warm-vornel "$work/library.round")" 'BEGIN { print (a - b) / 2000 * 1000 }')" \
    "$(awk -v a="$(value warm-vornel "$work/floor.mounts")" -v b="$(value warm-vornel "$work/floor.round")" 'BEGIN { print (a - b) / 2000 * 1000 }')"
else
  echo "| warm GetVornel with 2000 mounts | skipped: no mount namespace for this user |"
fi

if namespaces -n -m && command -v ip >/dev/null; then
  # Interfaces: bridges (links without a device, as dummies are) in a network namespace of their own, whose sysfs shows them; the
  # first call of a fresh process (the snapshot) with 1 and with 1000 of them.
  for count in 1 1000; do
    for side in library floor; do
      if [ "$side" = library ]; then set -- "$library_program" "$library_file" snapshot; else set -- "$floor_program" snapshot; fi
      unshare -n -m --propagation private sh -c '
        set -e
        work=$1 count=$2 core=$3
        shift 3
        mount -t sysfs sysfs /sys
        i=0
        : > "$work/links"
        while [ "$i" -lt "$count" ]; do echo "link add d$i type bridge" >> "$work/links"; i=$((i + 1)); done
        ip -batch "$work/links"
        for _ in 1 2 3 4 5 6 7 8 9 10 11; do taskset -c "$core" "$@" | awk "{ print \$2 }"; done | sort -n | sed -n 6p
      ' sh "$work" "$count" "$core" "$@" > "$work/$side.links$count"
    done
  done
  row "first call with 1000 interfaces" "$(cat "$work/library.links1000")" "$(cat "$work/floor.links1000")"
  row "  per interface, in ns (against 1)" \
    "$(awk -v a="$(cat "$work/library.links1000")" -v b="$(cat "$work/library.links1")" 'BEGIN { print (a - b) / 999 * 1000 }')" \
    "$(awk -v a="$(cat "$work/floor.links1000")" -v b="$(cat "$work/floor.links1")" 'BEGIN { print (a - b) / 999 * 1000 }')"
else
  echo "| first call with 1000 interfaces | skipped: no network namespace or no ip for this user |"
fi

if namespaces -n -m && command -v ip >/dev/null; then
  # Own TCP connections: warm GetLocalIP with 1 and with 500 loopback connections of the
  # host's own (1001 sockets), in a network namespace with only its loopback (no snapshot
  # address, no adapter: the path through the process's own connection) and a private
  # /etc/hosts that names the host, so no name query leaves the machine.
  for count in 1 500; do
    for side in library floor; do
      if [ "$side" = library ]; then set -- "$library_program" "$library_file" tcp "$count"; else set -- "$floor_program" tcp "$count"; fi
      unshare -n -m --propagation private sh -c '
        set -e
        work=$1 core=$2
        shift 2
        mount -t sysfs sysfs /sys
        ip link set lo up
        printf "127.0.0.1 localhost\n127.0.1.1 %s\n" "$(hostname)" > "$work/hosts"
        mount --bind "$work/hosts" /etc/hosts
        taskset -c "$core" "$@"
      ' sh "$work" "$core" "$@" > "$work/$side.tcp$count"
    done
  done
  if [ "$(value tcp-answer "$work/library.tcp500")" != "$(value tcp-answer "$work/floor.tcp500")" ]; then
    echo "tcp: the library and the floor answer differently with 500 own connections"
  fi
  row "warm GetLocalIP with 500 own TCP connections" "$(value tcp-ip "$work/library.tcp500")" "$(value tcp-ip "$work/floor.tcp500")"
  row "  per connection, in ns (against 1)" \
    "$(awk -v a="$(value tcp-ip "$work/library.tcp500")" -v b="$(value tcp-ip "$work/library.tcp1")" 'BEGIN { print (a - b) / 499 * 1000 }')" \
    "$(awk -v a="$(value tcp-ip "$work/floor.tcp500")" -v b="$(value tcp-ip "$work/floor.tcp1")" 'BEGIN { print (a - b) / 499 * 1000 }')"
else
  echo "| warm GetLocalIP with own TCP connections | skipped: no network namespace or no ip for this user |"
fi
