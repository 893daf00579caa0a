#!/bin/sh
# Root and an unprivileged user (uid 65534) with and without the firmware-facts file, in a
# private mount namespace whose DMI values are the test's own (the root-only ones readable
# by root alone) and whose /var/lib is an empty tmpfs:
#   - without the file, the differences the README documents: the other user's BIOS serial is
#     the thirty zeros (and the summary's BIOS piece, the machine code and the triple follow);
#     vornel explain names product_serial as root only, and the firmware area's device;
#   - `vornel facts --write` as root writes the file (0644, root's), after which both users
#     answer identical bytes from every export but the GUID, and explain says where the
#     serial came from;
#   - a BIOS update (another bios_date) makes the file stale: ignored, and explain says so;
#   - `vornel facts --remove` deletes it.
#   run_facts_e2e.sh HOST LIBRARY VORNEL
set -eu
if [ "${1:-}" = --inside ]; then
  bin=$2 classes=$3
  failed=0
  fail() { echo "FAILED: $*"; failed=1; }
  nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  answers() { "$@" "$bin/vornel_host" "$bin/libvornel.so" --answers-under-locale C; }
  hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
  answer_of() { printf '%s\n' "$1" | sed -n "s/^$2 [0-9]* //p"; }
  explain_has() {  # WHO TEXT...
    who=$1
    shift
    for text in "$@"; do
      printf '%s\n' "$explained" | grep -qF -- "$text" || { fail "$who: explain lacks '$text'"; printf '%s\n' "$explained"; }
    done
  }
  zeros=000000000000000000000000000000
  serial=FACTS-E2E-SERIAL-1

  mount --bind "$classes" /sys/class
  mount -t tmpfs -o mode=0755 vornel-facts /var/lib

  echo "--- without the facts file"
  as_root=$(answers env)
  as_nobody=$(answers nobody)
  [ "$(answer_of "$as_root" DLL_VN_GetBIOSSerial)" = "$(hex "$serial")" ] || fail "root's BIOS serial is not the firmware's"
  [ "$(answer_of "$as_nobody" DLL_VN_GetBIOSSerial)" = "$(hex "$zeros")" ] || fail "the other user's BIOS serial is not the thirty zeros"
  for name in DLL_VN_GetHDDInfo DLL_VN_GetCPUSerial DLL_VN_GetBiosDate DLL_VN_GetCpuBrand DLL_VN_GetComputerName \
              DLL_VN_GetMACAddressNetBios DLL_VN_GetLocalIP; do
    [ "$(answer_of "$as_root" "$name")" = "$(answer_of "$as_nobody" "$name")" ] || fail "$name differs without the file"
  done
  explained=$(nobody "$bin/vornel" explain)
  explain_has nobody "WMI snapshot: BIOS serial: no answer: /sys/class/dmi/id/product_serial: EACCES, root only" \
    "no firmware facts file: /var/lib/vornel: ENOENT" "firmware memory: no answer: /dev/mem: E" \
    "     ZwOpenSection \"\\Device\\PhysicalMemory\""

  echo "--- vornel facts --write"
  "$bin/vornel" facts --write || fail "vornel facts --write failed"
  nobody "$bin/vornel" facts --write 2>/dev/null && fail "vornel facts --write ran for a user other than root"
  [ "$(stat -c '%a %u' /var/lib/vornel/firmware-facts)" = "644 0" ] || fail "the file is not root's with mode 0644"
  grep -qx "product_serial=$serial" /var/lib/vornel/firmware-facts || fail "the file lacks the product serial"

  echo "--- with the facts file"
  as_root=$(answers env)
  as_nobody=$(answers nobody)
  if [ "$as_root" != "$as_nobody" ]; then
    fail "root and uid 65534 answer differently with the facts file"
    printf '%s\n' "$as_root" > /tmp/vornel-facts-root.$$
    printf '%s\n' "$as_nobody" | diff /tmp/vornel-facts-root.$$ - || true
    rm -f /tmp/vornel-facts-root.$$
  fi
  [ "$(answer_of "$as_nobody" DLL_VN_GetBIOSSerial)" = "$(hex "$serial")" ] || fail "the other user's BIOS serial is not root's"
  explained=$(nobody "$bin/vornel" explain)
  explain_has nobody "WMI snapshot: BIOS serial: answered: /sys/class/dmi/id/product_serial: EACCES, root only; taken from the firmware facts file"

  echo "--- a BIOS update: the file is stale"
  printf '01/15/2021\n' > "$classes/dmi/id/bios_date"
  as_nobody=$(answers nobody)
  [ "$(answer_of "$as_nobody" DLL_VN_GetBIOSSerial)" = "$(hex "$zeros")" ] || fail "a stale file was used"
  explained=$(nobody "$bin/vornel" explain)
  explain_has nobody "product_serial: EACCES, root only; stale facts file: bios_date differs"

  echo "--- vornel facts --remove"
  "$bin/vornel" facts --remove || fail "vornel facts --remove failed"
  [ ! -e /var/lib/vornel/firmware-facts ] || fail "the file is still there"
  "$bin/vornel" facts --remove || fail "removing a missing file failed"
  [ "$failed" -eq 0 ] && echo "root and uid 65534 agree with the facts file, and differ as documented without it"
  exit "$failed"
fi

host=$1 library=$2 program=$3
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null; then
  echo "not root, or no unshare or setpriv: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# The programs in a folder every user may read (the build tree may sit below one only root
# may enter); the vornel program loads the library beside it.
mkdir "$work/bin"
cp "$host" "$work/bin/vornel_host"
cp "$library" "$work/bin/libvornel.so"
cp "$program" "$work/bin/vornel"
chmod -R a+rX "$work/bin"
# The class directories hold links relative to /sys/class, so a copy mounted there still
# reaches the real devices.
classes=$work/class
mkdir "$classes"
cp -a /sys/class/. "$classes"/ 2>/dev/null || true
rm -rf "$classes/dmi"
mkdir -p "$classes/dmi/id"
chmod 755 "$classes" "$classes/dmi" "$classes/dmi/id"
dmi=$classes/dmi/id
printf '12/30/2019\n' >"$dmi/bios_date"
printf 'Example BIOS Co.\n' >"$dmi/bios_vendor"
printf '1.2.3\n' >"$dmi/bios_version"
printf 'Example\n' >"$dmi/sys_vendor"
printf 'Model 9\n' >"$dmi/product_name"
printf 'Board 9\n' >"$dmi/board_name"
chmod 444 "$dmi"/*
printf 'FACTS-E2E-SERIAL-1\n' >"$dmi/product_serial"
printf 'BOARD-E2E-1\n' >"$dmi/board_serial"
printf '\n' >"$dmi/chassis_serial"
printf '4c4c4544-0000-1010-8000-b2c04f333132\n' >"$dmi/product_uuid"
chmod 400 "$dmi/product_serial" "$dmi/board_serial" "$dmi/chassis_serial" "$dmi/product_uuid"
exec unshare -m --propagation private sh "$0" --inside "$work/bin" "$classes"
