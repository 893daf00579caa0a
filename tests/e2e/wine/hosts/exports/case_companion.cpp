// The companion library as the exports see it: DLL_VN_GetHDDInfo and DLL_VN_GetMACInfo answer
// its fourth and third fields when the run's layout puts one where the library looks (beside
// the library or the host executable), and never the copy planted in the current directory
// or on PATH.
#include <string>

#include "../common/check.h"
#include "cases.h"

namespace wine_host {

void CheckCompanion(const VornelDll& dll, const std::string& expectedDisk, const std::string& expectedMacs) {
  using wine_check::ExpectEqual;
  const std::string disk = expectedDisk.empty() ? "LimitsOfAuthority" : expectedDisk;
  const std::string macs = expectedMacs.empty() ? "LimitsOfAuthority" : expectedMacs;
  ExpectEqual(ReadText(dll.Get("DLL_VN_GetHDDInfo")), disk, "the disk serial");
  ExpectEqual(ReadText(dll.Get("DLL_VN_C_GetHDDInfo")), disk, "the disk serial by its second name");
  ExpectEqual(ReadText(dll.Get("DLL_VN_GetMACInfo"), ADAPTER_ALL_BUT_ROOT), macs, "the MAC list");
  ExpectEqual(ReadText(dll.Get("DLL_VN_GetMACInfo"), ADAPTER_PCI), macs, "the MAC list for PCI adapters only");

  const Export& hardware = dll.Get("DLL_VN_GetHardware");
  const HardwareTextLengths lengths = CallHardware(hardware, nullptr, nullptr, nullptr);
  std::string summary(static_cast<std::size_t>(lengths.summaryLength > 0 ? lengths.summaryLength : 0), '\0');
  std::string hdd(disk.size(), '\0');
  std::string mac(macs.size(), '\0');
  if (wine_check::Expect(lengths.hddLength == static_cast<std::int32_t>(disk.size()) &&
                             lengths.macLength == static_cast<std::int32_t>(macs.size()),
                         "DLL_VN_GetHardware reports the companion's lengths")) {
    // One byte of room for the summary even when it is empty, so its pointer is not null.
    summary.push_back('\0');
    CallHardware(hardware, &summary[0], &hdd[0], &mac[0]);
    ExpectEqual(hdd, disk, "DLL_VN_GetHardware's disk text");
    ExpectEqual(mac, macs, "DLL_VN_GetHardware's MAC text");
  }
}

}  // namespace wine_host
