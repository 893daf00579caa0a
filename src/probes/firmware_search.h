// The BIOS serial number in a copy of the firmware area (physical 0xF0000..0xFFFFE): the
// signature of a firmware maker anywhere in the area, and the serial at that maker's offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel {

constexpr std::uint32_t kFirmwareAreaAddress = 0xF0000;
constexpr std::uint32_t kFirmwareAreaLength = 0xFFFF;

// "SIGNATURE-SERIAL" for the first signature of the list found anywhere in the area ("Award
// Modular BIOS", then "American Megatrends Inc"); nullopt when neither occurs. The serial ends
// at the first zero byte or at the end of the area.
std::optional<std::string> SearchFirmwareArea(const std::uint8_t* area, std::size_t size);

// A firmware area (kFirmwareAreaLength bytes) in which the search finds exactly `found`: its
// signature at the start and its serial at the signature's offset, zeros elsewhere. All zeros
// (no signature) for nullopt, or for a text that begins with neither signature and a hyphen or
// whose serial does not fit before the end of the area or holds a zero byte.
std::vector<std::uint8_t> FirmwareAreaHolding(const std::optional<std::string>& found);

}  // namespace vornel
