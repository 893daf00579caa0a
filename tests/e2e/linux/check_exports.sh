#!/bin/sh
# libvornel.so defines exactly the eighteen exported names in its dynamic symbol table, and
# holds no test hook.
set -eu
library=$1
expected='DLL_VN_C_GetCPUSerial
DLL_VN_C_GetHDDInfo
DLL_VN_C_GetLocalIP
DLL_VN_C_GetMACInfo
DLL_VN_C_GetVornel
DLL_VN_GetBIOSSerial
DLL_VN_GetBiosDate
DLL_VN_GetCPUSerial
DLL_VN_GetComputerName
DLL_VN_GetCpuBrand
DLL_VN_GetGUID
DLL_VN_GetHDDInfo
DLL_VN_GetHardware
DLL_VN_GetLocalIP
DLL_VN_GetMACAddressNetBios
DLL_VN_GetMACInfo
DLL_VN_GetMachineCode
DLL_VN_GetVornel'
actual=$(nm -D --defined-only "$library" | awk '{ print $NF }' | LC_ALL=C sort)
if [ "$actual" != "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ]; then
  echo "exported names differ from the eighteen:" >&2
  printf '%s\n' "$expected" | LC_ALL=C sort > "${TMPDIR:-/tmp}/vornel-expected.$$"
  printf '%s\n' "$actual" | diff "${TMPDIR:-/tmp}/vornel-expected.$$" - >&2 || true
  rm -f "${TMPDIR:-/tmp}/vornel-expected.$$"
  exit 1
fi
# Test-only hooks are not even compiled in (the full symbol table, where the build keeps one).
if nm -C "$library" 2>/dev/null | grep -q 'WmiResetSnapshot'; then
  echo "the test hook WmiResetSnapshot is in the shipped library" >&2
  exit 1
fi
echo "exactly the eighteen names are exported, and no test hook is in the library"
