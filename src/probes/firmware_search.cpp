// The firmware-area search. Both signatures begin with "A", so one pass over the "A" bytes
// finds the first of either: an Award signature ends the search, an American Megatrends one
// is remembered in case no Award signature follows.
#include "probes/firmware_search.h"

#include <cstring>

namespace vornel {
namespace {

// `length` leaves out the terminating zero. `serialOffset` counts from the start of the area, not
// from where the signature was found.
struct FirmwareSignature {
  const char* text;
  std::size_t length;
  std::size_t serialOffset;
};

constexpr FirmwareSignature kAward = {"Award Modular BIOS", 18, 0xEC71};
constexpr FirmwareSignature kAmerican = {"American Megatrends Inc", 23, 0xF478};

// The length is tested first, so the comparison never reads beyond the area when an "A" stands
// near its end.
bool StartsAt(const std::uint8_t* at, std::size_t left, const FirmwareSignature& signature) {
  return left >= signature.length && std::memcmp(at, signature.text, signature.length) == 0;
}

std::string SerialAt(const std::uint8_t* area, std::size_t size, std::size_t offset) {
  // An area too small to reach the offset gives an empty serial, and the result is then the
  // signature and a bare hyphen.
  if (offset >= size) return std::string();
  const std::uint8_t* start = area + offset;
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(start, 0, size - offset));
  const std::size_t length = zero != nullptr ? static_cast<std::size_t>(zero - start) : size - offset;
  return std::string(reinterpret_cast<const char*>(start), length);
}

}  // namespace

std::optional<std::string> SearchFirmwareArea(const std::uint8_t* area, std::size_t size) {
  if (area == nullptr) return std::nullopt;
  bool american = false;
  const std::uint8_t* at = area;
  const std::uint8_t* const end = area + size;
  while (at < end) {
    at = static_cast<const std::uint8_t*>(std::memchr(at, 'A', static_cast<std::size_t>(end - at)));
    if (at == nullptr) break;
    const auto left = static_cast<std::size_t>(end - at);
    // Returns at once, so Award wins even when an American Megatrends signature was met earlier in
    // the area.
    if (StartsAt(at, left, kAward)) {
      return std::string(kAward.text) + "-" + SerialAt(area, size, kAward.serialOffset);
    }
    american = american || StartsAt(at, left, kAmerican);
    // Steps past this "A"; otherwise memchr would find the same byte again and the loop would not
    // end.
    ++at;
  }
  if (american) return std::string(kAmerican.text) + "-" + SerialAt(area, size, kAmerican.serialOffset);
  return std::nullopt;
}

std::vector<std::uint8_t> FirmwareAreaHolding(const std::optional<std::string>& found) {
  std::vector<std::uint8_t> area(kFirmwareAreaLength, 0);
  if (!found) return area;
  for (const FirmwareSignature& signature : {kAward, kAmerican}) {
    const std::string prefix = std::string(signature.text) + "-";
    // The hyphen is part of the comparison, so a signature alone, with no hyphen after it, matches
    // nothing and the area stays zero.
    if (found->compare(0, prefix.size(), prefix) != 0) continue;
    const std::string serial = found->substr(prefix.size());
    // Room for the serial is 0xFFFF - 0xEC71 = 5006 bytes for Award and 0xFFFF - 0xF478 = 2951 for
    // American Megatrends. A zero byte inside would make SerialAt stop early and return a shorter
    // text.
    if (serial.size() > area.size() - signature.serialOffset || serial.find('\0') != std::string::npos) break;
    std::memcpy(area.data(), signature.text, signature.length);
    // No terminator is written: the area is already zero behind the serial, or the serial ends
    // exactly at the area's end.
    std::memcpy(area.data() + signature.serialOffset, serial.data(), serial.size());
    break;
  }
  return area;
}

}  // namespace vornel
