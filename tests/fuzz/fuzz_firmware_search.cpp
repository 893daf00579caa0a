// Fuzz target: the firmware-area search over arbitrary areas, checked against a plain model
// (std::search for each signature in its order, the serial up to a zero or the area's end).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "probes/firmware_search.h"

namespace {

std::optional<std::string> Model(const std::uint8_t* area, std::size_t size) {
  const struct {
    const char* text;
    std::size_t offset;
  } signatures[] = {{"Award Modular BIOS", 0xEC71}, {"American Megatrends Inc", 0xF478}};
  for (const auto& s : signatures) {
    const std::size_t length = std::strlen(s.text);
    if (std::search(area, area + size, s.text, s.text + length) == area + size) continue;
    std::string serial;
    for (std::size_t i = s.offset; i < size && area[i] != 0; ++i) serial.push_back(static_cast<char>(area[i]));
    return std::string(s.text) + "-" + serial;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (vornel::SearchFirmwareArea(data, size) != Model(data, size)) std::abort();
  // For some inputs, the same bytes at the start of a whole area, so the serial offsets are
  // reached.
  if (size > 0 && data[0] % 4 == 0 && size <= vornel::kFirmwareAreaLength) {
    std::string area(vornel::kFirmwareAreaLength, '\0');
    area.replace(0, size, reinterpret_cast<const char*>(data), size);
    area.replace(0xEC71, std::min<std::size_t>(size, 16), reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 16));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(area.data());
    if (vornel::SearchFirmwareArea(bytes, area.size()) != Model(bytes, area.size())) std::abort();
  }
  return 0;
}
