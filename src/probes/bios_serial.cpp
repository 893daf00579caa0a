// The BIOS serial number: the snapshot's value, else the serial a firmware maker's signature
// places in the firmware area below 1 MiB; thirty zero digits when neither answers.
#include <vector>

#include "collector/hardware_collector.h"
#include "probes/firmware_search.h"
#include "wmi/wmi_getters.h"

namespace vornel {

int CHardwareCollector::ReadBiosSerial(std::string& text) {
  try {
    if (WmiGetBiosSerial(text) == 0) return 1;
    text = "000000000000000000000000000000";
    std::vector<std::uint8_t> area(kFirmwareAreaLength + 1, 0);
    if (ReadPhysicalMemory(kFirmwareAreaAddress, kFirmwareAreaLength, area.data()) == 0) return 0;
    if (const auto serial = SearchFirmwareArea(area.data(), kFirmwareAreaLength)) text = *serial;
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace vornel
