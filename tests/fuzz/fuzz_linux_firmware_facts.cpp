// Fuzz target: the firmware-facts reader of the Linux backend over arbitrary text. The file
// is root's, but the reader is the only thing between its bytes and the BIOS serial of every
// other user, so it must hold against anything: whatever it accepts writes back to a text it
// reads as the same facts, and a firmware serial it accepts is one the search finds in the
// area that stands in for /dev/mem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/linux/firmware_facts_file.h"
#include "probes/firmware_search.h"

namespace lb = vornel::platform::linux_backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > lb::kFirmwareFactsLimit) return 0;  // the reader never sees more
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto facts = lb::ParseFirmwareFacts(text);
  if (!facts) return 0;
  const auto again = lb::ParseFirmwareFacts(lb::FormatFirmwareFacts(*facts));
  if (!again || again->dmi != facts->dmi || again->area != facts->area || again->areaSerial != facts->areaSerial) {
    std::abort();
  }
  if (facts->area == lb::FirmwareAreaOutcome::Signature) {
    const auto area = vornel::FirmwareAreaHolding(facts->areaSerial);
    if (vornel::SearchFirmwareArea(area.data(), area.size()) != facts->areaSerial) std::abort();
  }
  return 0;
}
