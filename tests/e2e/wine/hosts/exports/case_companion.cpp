// The companion library as the exports see it: DLL_VN_GetHDDInfo and DLL_VN_GetMACInfo answer
// its fourth and third fields when the run's layout puts one where the library looks (beside
// the library or the host executable), and never the copy planted in the current directory
// or on PATH; without one the MAC list and the disk serial are the library's own (Wine's WMI),
// which the case takes as they are, checking only that no companion answered.
#include <string>

#include "../common/check.h"
#include "cases.h"

namespace wine_host {

void CheckCompanion(const VornelDll& dll, const std::string& expectedDisk, const std::string& expectedMacs) {
  using wine_check::ExpectEqual;
  const std::string disk = expectedDisk.empty() ? ReadText(dll.Get("DLL_VN_GetHDDInfo")) : expectedDisk;
  if (expectedDisk.empty()) {
    wine_check::Expect(disk.find("DISK-") != 0 && !disk.empty(), "the disk serial is no companion's: " + disk);
  }
  // Without a companion the MAC list comes from the library's own sources (WMI, the adapter
  // table): whatever it is, it is no companion's answer.
  const std::string ownMacs = ReadText(dll.Get("DLL_VN_GetMACInfo"), ADAPTER_ALL_BUT_ROOT);
  const std::string macs = expectedMacs.empty() ? ownMacs : expectedMacs;
  ExpectEqual(ReadText(dll.Get("DLL_VN_GetHDDInfo")), disk, "the disk serial");
  ExpectEqual(ReadText(dll.Get("DLL_VN_C_GetHDDInfo")), disk, "the disk serial by its second name");
  ExpectEqual(ownMacs, macs, "the MAC list");
  wine_check::Expect(ownMacs.find("PLANTED") == std::string::npos, "the MAC list is not the planted companion's");
  if (!expectedMacs.empty()) {
    ExpectEqual(ReadText(dll.Get("DLL_VN_GetMACInfo"), ADAPTER_PCI), macs, "the companion's list for every flag word");
  }

  const Export& hardware = dll.Get("DLL_VN_GetHardware");
  const HardwareTextLengths lengths = CallHardware(hardware, nullptr, nullptr, nullptr);
  std::string summary(static_cast<std::size_t>(lengths.summaryLength > 0 ? lengths.summaryLength : 0), '\0');
  std::string hdd(disk.size(), '\0');
  std::string mac(macs.size(), '\0');
  if (wine_check::Expect(lengths.hddLength == static_cast<std::int32_t>(disk.size()) &&
                             lengths.macLength == static_cast<std::int32_t>(macs.size()),
                         "DLL_VN_GetHardware reports the lengths of the same texts")) {
    // One byte of room for the summary even when it is empty, so its pointer is not null.
    summary.push_back('\0');
    CallHardware(hardware, &summary[0], &hdd[0], &mac[0]);
    ExpectEqual(hdd, disk, "DLL_VN_GetHardware's disk text");
    ExpectEqual(mac, macs, "DLL_VN_GetHardware's MAC text");
  }
}

}  // namespace wine_host
