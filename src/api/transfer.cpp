// The transfer rule: results are copied into caller-owned memory, never past its size.
#include "api/transfer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vornel {

std::int32_t TextLength(const std::string& text) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(text.size(), kMax));
}

std::int32_t TransferResult(const std::string& text, char* buffer, std::int32_t size) {
  const std::int32_t length = TextLength(text);
  if (buffer == nullptr || size <= 0) return length;
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  const std::int32_t copied = std::min(size, length);
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(copied));
  return length;
}

void TransferHardwareTexts(const std::string& summary, const std::string& hdd, const std::string& mac,
                           char* summaryBuffer, char* hddBuffer, char* macBuffer) {
  if (summaryBuffer == nullptr || hddBuffer == nullptr || macBuffer == nullptr) return;
  std::memcpy(summaryBuffer, summary.data(), summary.size());
  std::memcpy(hddBuffer, hdd.data(), hdd.size());
  std::memcpy(macBuffer, mac.data(), mac.size());
}

}  // namespace vornel
