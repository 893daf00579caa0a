// The transfer rule: results are copied into caller-owned memory, never past its size.
#include "api/transfer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vornel {

std::int32_t TextLength(std::string_view text) {
  // Capping while still in size_t, before the narrowing cast, keeps a text longer than 2147483647
  // bytes from coming out as a negative length.
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(text.size(), kMax));
}

std::int32_t TransferResult(std::string_view text, char* buffer, std::int32_t size) {
  const std::int32_t length = TextLength(text);
  if (buffer == nullptr || size <= 0) return length;
  // Clearing the whole buffer first is what terminates the text, since the copy adds no zero of
  // its own: "ABC" with size 8 leaves five zero bytes after it, with size 3 none.
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  const std::int32_t copied = std::min(size, length);
  if (copied > 0) std::memcpy(buffer, text.data(), static_cast<std::size_t>(copied));
  return length;
}

HardwareTextLengths TransferHardwareTexts(std::string_view summary, std::string_view hdd, std::string_view mac,
                                          char* summaryBuffer, char* hddBuffer, char* macBuffer) {
  constexpr std::size_t kMost = VORNEL_HARDWARE_TEXT_MAX;
  // The cut lengths are worked out before the null test, so a call that only asks for sizes gets
  // the same numbers as one that copies: a 9000-byte text counts as 8192 in both.
  const std::size_t summaryBytes = std::min(summary.size(), kMost);
  const std::size_t hddBytes = std::min(hdd.size(), kMost);
  const std::size_t macBytes = std::min(mac.size(), kMost);
  if (summaryBuffer != nullptr && hddBuffer != nullptr && macBuffer != nullptr) {
    // An empty view may have no data pointer: nothing is copied for it.
    if (summaryBytes > 0) std::memcpy(summaryBuffer, summary.data(), summaryBytes);
    if (hddBytes > 0) std::memcpy(hddBuffer, hdd.data(), hddBytes);
    if (macBytes > 0) std::memcpy(macBuffer, mac.data(), macBytes);
  }
  return HardwareTextLengths{static_cast<std::int32_t>(summaryBytes), static_cast<std::int32_t>(hddBytes),
                             static_cast<std::int32_t>(macBytes)};
}

}  // namespace vornel
