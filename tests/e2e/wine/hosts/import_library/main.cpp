// vornel_import_library_host: a host linked against libVornelDll.dll.a and calling the
// exports through vornel/vornel.h, as a host built with MinGW does. That it links at all shows
// the import library carries the stdcall names; that the calls answer shows they bind to the
// undecorated exports.
#include <cstdio>
#include <cstring>

#include "../common/check.h"
#include "vornel/vornel.h"

int main() {
  using wine_check::Expect;
  using wine_check::ExpectEqual;
  char buffer[64];
  std::memset(buffer, 0x7F, sizeof buffer);
  ExpectEqual(DLL_VN_GetGUID(buffer, sizeof buffer), 38, "DLL_VN_GetGUID's length");
  Expect(buffer[0] == '{' && buffer[37] == '}' && buffer[38] == '\0', "DLL_VN_GetGUID's text");
  ExpectEqual(DLL_VN_C_GetCPUSerial(nullptr, 0), DLL_VN_GetCPUSerial(nullptr, 0), "the CPU serial by both names");
  ExpectEqual(DLL_VN_GetMACInfo(nullptr, 0, ADAPTER_ALL_BUT_ROOT),
              DLL_VN_C_GetMACInfo(nullptr, 0, ADAPTER_ALL_BUT_ROOT), "the MAC list by both names");
  const HardwareTextLengths lengths = DLL_VN_GetHardware(nullptr, nullptr, nullptr);
  ExpectEqual(lengths.hddLength, DLL_VN_GetHDDInfo(nullptr, 0), "DLL_VN_GetHardware's disk length");
  ExpectEqual(lengths.macLength, DLL_VN_GetMACInfo(nullptr, 0, ADAPTER_ALL_BUT_ROOT),
              "DLL_VN_GetHardware's MAC length");
  const int32_t texts[] = {
      DLL_VN_GetVornel(nullptr, 0),     DLL_VN_C_GetVornel(nullptr, 0),          DLL_VN_GetHDDInfo(nullptr, 0),
      DLL_VN_C_GetHDDInfo(nullptr, 0),  DLL_VN_GetLocalIP(nullptr, 0),           DLL_VN_C_GetLocalIP(nullptr, 0),
      DLL_VN_GetBIOSSerial(nullptr, 0), DLL_VN_GetMACAddressNetBios(nullptr, 0), DLL_VN_GetBiosDate(nullptr, 0),
      DLL_VN_GetCpuBrand(nullptr, 0),   DLL_VN_GetComputerName(nullptr, 0),      DLL_VN_GetMachineCode(nullptr, 0)};
  for (const int32_t length : texts) Expect(length >= 0, "every export answers a size query");
  return wine_check::Finish("import-library");
}
