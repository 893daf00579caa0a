// 32-bit little-endian fields of the drive requests' blocks, as the Windows structures lay
// them out: written into and read from byte buffers that the caller has sized for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornel {

inline void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t Get32(const std::uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// The field at `offset` of a buffer that holds at least offset + 4 bytes.
inline void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  Put32(bytes.data() + offset, value);
}

inline std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return Get32(bytes.data() + offset);
}

}  // namespace vornel
