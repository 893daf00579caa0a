#!/bin/sh
# The lab machine's first process (busybox sh): mounts the kernel's file systems, loads the
# modules the machine needs, names the host, gives the interfaces their fixed addresses and a
# private /etc/hosts, runs the steps the machine file asks for, and powers off. Everything the
# runner reads is on the serial console, framed as "@lab ..." lines; a block of output is
# "@lab begin NAME" ... "@lab end NAME". /lab/machine.sh (written by the runner) holds the
# machine's settings: HOST_NAME, HOSTS_LINES, ADDRESSES ("MAC ADDRESS/PREFIX" per line),
# DISKS and LINKS (how many block devices and interfaces to wait for), FIRST_DISKS, BRIDGE,
# DUMMY, STEPS and FACTS_FILE.
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp /run /var/tmp
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
chmod 1777 /tmp
. /lab/machine.sh

say() { echo "@lab $*"; }
block() { say "begin $1"; shift; "$@" 2>&1; say "end status=$?"; }

count_disks() { ls /sys/block | grep -cv '^loop\|^ram'; }
devices_at_least() { [ "$(count_disks)" -ge "$1" ] && [ "$(count_links)" -ge "$2" ]; }
devices_at_most() { [ "$(count_disks)" -le "$1" ] && [ "$(count_links)" -le "$2" ]; }
# wait_for TENTHS COMMAND...: runs COMMAND every 0.1 s until it succeeds, TENTHS times at most.
wait_for() {
  tries=$1
  shift
  until "$@"; do
    [ "$tries" -le 0 ] && return 1
    usleep 100000
    tries=$((tries - 1))
  done
}
count_links() { ls /sys/class/net | grep -cv '^lo$'; }
load_modules() {  # FILE: "MODULE.ko [PARAMETER...]" lines in dependency order
  while read -r module parameters; do
    # shellcheck disable=SC2086
    [ -n "$module" ] && insmod "/lab/modules/$module" $parameters 2>/dev/null
  done <"$1"
}
# A machine may have some controllers found before the others (/lab/modules.first, then
# FIRST_DISKS disks), as the kernel may find them in any order; a module loaded already is
# refused the second time, harmlessly.
if [ -s /lab/modules.first ]; then
  load_modules /lab/modules.first
  wait_for 300 devices_at_least "${FIRST_DISKS:-0}" 0
fi
load_modules /lab/modules.order

# Waits up to 30 s for the counts the machine expects (LINKS: its own links, the radio's
# aside), so no step runs before the devices. The simulated radio (wlan0, wlan1 and hwsim0)
# comes last, once the other links are there, so the interface indexes are the same at every
# boot.
RADIO_LINKS=3
wait_for 300 devices_at_least "${DISKS:-0}" "${LINKS:-0}" ||
  say "error devices missing: disks $(count_disks) links $(count_links)"
load_modules /lab/modules.last
wait_for 300 devices_at_least "${DISKS:-0}" $(( ${LINKS:-0} + RADIO_LINKS )) ||
  say "error radio links missing: links $(count_links)"

# The firmware-facts file root writes at boot, as the Debian package's unit does, so that every
# user's library answers what root's does (FACTS_FILE=no: a machine that shows the answers
# without it).
if [ "$FACTS_FILE" = yes ]; then
  mkdir -p /var/lib/vornel
  chmod 0755 /var /var/lib /var/lib/vornel
  /lab/bin/vornel facts --write >/dev/null || say "error vornel facts --write failed"
fi

hostname "$HOST_NAME"
printf '%s\n' "$HOSTS_LINES" >/etc/hosts
printf '' >/etc/resolv.conf
ip link set lo up

# The interface whose hardware address is MAC.
link_of() {
  for path in /sys/class/net/*; do
    [ "$(cat "$path/address")" = "$1" ] && { basename "$path"; return 0; }
  done
  return 1
}
# Sets each listed link up with its address, then waits (up to 10 s a link) until the kernel
# reports it up: e1000 and usb-net report carrier a moment after the link is set up, and the
# operational state follows the carrier up to a second later (usb-net leaves it "unknown").
link_is_up() {
  [ "$(cat "/sys/class/net/$1/carrier" 2>/dev/null)" = 1 ] && grep -qx 'up\|unknown' "/sys/class/net/$1/operstate"
}
configure_links() {
  printf '%s\n' "$ADDRESSES" | while read -r mac address; do
    [ -n "$mac" ] || continue
    link=$(link_of "$mac") || { say "error no link with $mac"; continue; }
    ip link set "$link" up
    [ "$address" = - ] || ip addr add "$address" dev "$link"
  done
  printf '%s\n' "$ADDRESSES" | while read -r mac address; do
    link=$(link_of "$mac") || continue
    wait_for 100 link_is_up "$link"
  done
}
configure_links

LIB=/lab/bin/libvornel.so
say "booted $(cut -d' ' -f1 /proc/uptime)"

# Each step prints one block; a machine file lists the ones it needs.
step_answers() { block answers /lab/bin/lab_host "$LIB"; }
step_json() { block json /lab/bin/vornel --json; }
step_explain() { block explain /lab/bin/vornel explain; }
step_capture() { block capture /lab/bin/vornel capture; }
step_system_checks() { block system_checks /lab/bin/vornel_linux_host "$LIB" --computer-name "$COMPUTER_NAME" --bios-date "$BIOS_DATE"; }
step_sources() {
  block sources sh -c 'for d in /sys/block/*; do n=${d##*/}; case $n in loop*|ram*) continue;; esac
    echo "disk $n removable=$(cat $d/removable) serial=$(cat $d/serial $d/device/serial 2>/dev/null | head -1)"; done
    for l in /sys/class/net/*; do echo "link ${l##*/} $(cat $l/address) operstate=$(cat $l/operstate) device=$(readlink -f $l/device)"; done
    echo "product_serial=$(cat /sys/class/dmi/id/product_serial 2>/dev/null)"
    echo "bios_date=$(cat /sys/class/dmi/id/bios_date 2>/dev/null)"
    grep " / " /proc/self/mountinfo'
}
# The library's drive methods on the first disk, with the SCSI layer logging every command it
# queues meanwhile: the requests the backend sends, seen from the kernel's side.
step_drive() {
  dmesg -c >/dev/null
  echo 0xe00 >/proc/sys/dev/scsi/logging_level   # mid-level queueing (bits 9-11) at level 7
  /lab/bin/lab_drive
  echo 0 >/proc/sys/dev/scsi/logging_level
  block kernel_commands sh -c 'dmesg | grep -i "CDB:"'
}
# BRIDGE "NAME ADDRESS/PREFIX MAC...": a bridge over the links with those MACs, the address on it.
step_bridge() {
  set -- $BRIDGE
  bridge=$1 address=$2
  shift 2
  ip link add "$bridge" type bridge
  for mac in "$@"; do ip link set "$(link_of "$mac")" master "$bridge"; done
  ip link set "$bridge" up
  ip addr add "$address" dev "$bridge"
  wait_for 100 link_is_up "$bridge"
  say "bridge $bridge up"
}
# DUMMY "NAME ADDRESS/PREFIX": a software interface, up, with that address.
step_dummy() {
  set -- $DUMMY
  ip link add "$1" type dummy
  ip link set "$1" up
  ip addr add "$2" dev "$1"
  say "dummy $1 up"
}
step_links_down() {
  printf '%s\n' "$ADDRESSES" | while read -r mac address; do
    link=$(link_of "$mac") && ip link set "$link" down
  done
  say "links down"
}
# Hot-plug: one host keeps calling while the runner adds and removes devices through the
# emulator's monitor; it answers at each label. The runner answers "@lab request ..." by
# doing it, then this waits for the kernel to show the change.
step_hotplug() {
  mkfifo /tmp/labels
  /lab/bin/lab_host "$LIB" --serve </tmp/labels >/tmp/served 2>&1 &
  host=$!
  exec 3>/tmp/labels
  ask before
  disks=$(count_disks)
  links=$(count_links)
  say "request plug"
  wait_for 300 devices_at_least $((disks + 1)) $((links + 1)) || say "error plugged devices did not appear"
  ADDRESSES=$HOTPLUG_ADDRESSES configure_links
  sleep 1
  ask during
  say "request unplug"
  wait_for 300 devices_at_most "$disks" "$links" || say "error unplugged devices stayed"
  ask after
  exec 3>&-
  wait "$host"
  block served sh -c "cat /tmp/served; exit $?"
}
# The calling host answers LABEL (waited for), then a host started afresh answers too.
ask() {
  echo "$1" >&3
  wait_for 300 grep -q "\"label\":\"$1\"" /tmp/served
  step_answers
}

for step in $STEPS; do "step_$step"; done
say "done"
sync
poweroff -f
