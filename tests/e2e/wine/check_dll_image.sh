#!/bin/sh
# Checks VornelDll.dll's image: it is a DLL of the architecture asked for; it exports exactly
# the eighteen undecorated names, each second name at the address of its main name; it imports
# only Windows system DLLs; and DLL_VN_GetHardware returns as its convention says: on x86 with
# "ret $0x10" (its three arguments and the hidden record pointer removed by the callee, as
# stdcall does), on x64 with a plain "ret" (the caller owns the stack).
#
#   check_dll_image.sh OBJDUMP VornelDll.dll [x86|x64]
set -eu
objdump=$1
dll=$2
architecture=${3:-x86}
case $architecture in
  x86) format=pei-i386 hardware_return='ret $0x10' ;;
  x64) format=pei-x86-64 hardware_return='ret' ;;
  *) echo "check_dll_image.sh: unknown architecture $architecture" >&2; exit 2 ;;
esac
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

headers=$("$objdump" -p "$dll")

actual_format=$("$objdump" -f "$dll" | awk '/file format/ {print $NF}')
[ "$actual_format" = "$format" ] || fail "the image is $actual_format, not $format"
printf '%s\n' "$headers" | grep -q '^[[:space:]]DLL$' || fail "the image is not marked as a DLL"

# The name table: "[index] name" lines after "[Ordinal/Name Pointer] Table".
names=$(printf '%s\n' "$headers" |
  awk '/^\[Ordinal\/Name Pointer\] Table/ {t = 1; next} t && /^\t\[/ {print $3} t && /^$/ {t = 0}' | sort)
expected=$(sort <<'NAMES'
DLL_VN_GetVornel
DLL_VN_C_GetVornel
DLL_VN_GetHDDInfo
DLL_VN_C_GetHDDInfo
DLL_VN_GetMACInfo
DLL_VN_C_GetMACInfo
DLL_VN_GetCPUSerial
DLL_VN_C_GetCPUSerial
DLL_VN_GetLocalIP
DLL_VN_C_GetLocalIP
DLL_VN_GetBIOSSerial
DLL_VN_GetMACAddressNetBios
DLL_VN_GetBiosDate
DLL_VN_GetCpuBrand
DLL_VN_GetComputerName
DLL_VN_GetGUID
DLL_VN_GetMachineCode
DLL_VN_GetHardware
NAMES
)
if [ "$names" != "$expected" ]; then
  fail "the exported names are not the eighteen expected; missing (<) and extra (>):"
  printf '%s\n' "$expected" | while read -r name; do
    printf '%s\n' "$names" | grep -qx "$name" || echo "  < $name"
  done
  printf '%s\n' "$names" | while read -r name; do
    printf '%s\n' "$expected" | grep -qx "$name" || echo "  > $name"
  done
fi

# name -> RVA, through the name table's index into the address table.
rva_of() {
  printf '%s\n' "$headers" | awk -v want="$1" '
    /^Export Address Table -- Ordinal Base/ {a = 1; next}
    a && /^\t\[/ {i = $2; gsub(/[\[\]]/, "", i); if ($0 ~ /Export RVA/) rva[i + 0] = $(NF - 2)}
    a && /^$/ {a = 0}
    /^\[Ordinal\/Name Pointer\] Table/ {t = 1; next}
    t && /^\t\[/ {i = $2; gsub(/[\[\]]/, "", i); if ($3 == want) idx = i + 0}
    t && /^$/ {t = 0}
    END {if (idx != "") print rva[idx]}'
}
for fact in GetVornel GetHDDInfo GetMACInfo GetCPUSerial GetLocalIP; do
  main=$(rva_of "DLL_VN_$fact")
  second=$(rva_of "DLL_VN_C_$fact")
  if [ -z "$main" ] || [ "$main" != "$second" ]; then
    fail "DLL_VN_C_$fact (RVA ${second:-none}) is not DLL_VN_$fact (RVA ${main:-none})"
  fi
done

# Imports: Windows's own libraries only, no MinGW runtime DLL.
for imported in $(printf '%s\n' "$headers" | awk '/DLL Name:/ {print tolower($3)}'); do
  case $imported in
    kernel32.dll | advapi32.dll | ole32.dll | oleaut32.dll | msvcrt.dll | user32.dll | ws2_32.dll | \
      iphlpapi.dll | ntdll.dll) ;;
    *) fail "imports $imported, which is not a Windows system library" ;;
  esac
done

# DLL_VN_GetHardware's instructions, from its export address to the next symbol.
image_base=$(printf '%s\n' "$headers" | awk '/^ImageBase/ {print $2}')
hardware_rva=$(rva_of DLL_VN_GetHardware)
if [ -z "$image_base" ] || [ -z "$hardware_rva" ]; then
  fail "cannot find DLL_VN_GetHardware's address"
else
  start=$(printf '0x%x' $((0x$image_base + 0x$hardware_rva)))
  stop=$(printf '0x%x' $((0x$image_base + 0x$hardware_rva + 0x1000)))
  returns=$("$objdump" -d --start-address="$start" --stop-address="$stop" "$dll" |
    awk 'f && /^[0-9a-f]+ <.*>:$/ {exit}
         /^[0-9a-f]+ <.*>:$/ {f = 1; next}
         f && /\tret/ {sub(/.*\tret/, "ret"); gsub(/ +/, " "); print}')
  if [ -z "$returns" ]; then
    fail "DLL_VN_GetHardware has no ret instruction"
  fi
  printf '%s\n' "$returns" | while read -r instruction; do
    [ "$instruction" = "$hardware_return" ] ||
      echo "FAIL: DLL_VN_GetHardware returns with '$instruction', not '$hardware_return'"
  done | grep FAIL && failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "VornelDll.dll image: $failures problem(s)"
  exit 1
fi
echo "VornelDll.dll image ($architecture): eighteen undecorated exports, second names at their main" \
  "entries, system imports only, DLL_VN_GetHardware returns with $hardware_return"
