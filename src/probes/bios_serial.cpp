// The BIOS serial number: the snapshot's value, else the serial a firmware maker's signature
// places in the firmware area below 1 MiB; thirty zero digits when neither answers.
#include <vector>

#include "collector/hardware_collector.h"
#include "collector/source_note.h"
#include "probes/firmware_search.h"
#include "wmi/wmi_getters.h"

namespace vornel {

int CHardwareCollector::ReadBiosSerial(std::string& text) {
  try {
    if (WmiGetBiosSerial(text) == 0) return 1;
    text = "000000000000000000000000000000";
    std::vector<std::uint8_t> area(kFirmwareAreaLength + 1, 0);
    const bool read = ReadPhysicalMemory(kFirmwareAreaAddress, kFirmwareAreaLength, area.data()) != 0;
    const auto serial = read ? SearchFirmwareArea(area.data(), kFirmwareAreaLength) : std::nullopt;
    NoteSource("firmware memory", serial.has_value());
    if (!read) return 0;
    if (serial) text = *serial;
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace vornel
