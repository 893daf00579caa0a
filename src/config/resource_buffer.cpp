// The growth rules of ResourceBuffer: steps of 32 or 4096 bytes, zero-filled storage, and a
// zero byte kept after the bytes in use.
#include "config/resource_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace vornel {

ResourceBuffer::ResourceBuffer(std::int32_t initialRequest, bool largeSteps) : m_largeSteps(largeSteps) {
  Grow(initialRequest);
}

bool ResourceBuffer::Grow(std::int32_t n) {
  if (n < 0) return false;
  const std::int32_t increase = std::max(n, Step());
  if (m_capacity > std::numeric_limits<std::int32_t>::max() - increase) return false;
  const std::int32_t newCapacity = m_capacity + increase;
  std::unique_ptr<std::uint8_t[]> storage(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(newCapacity)]());
  if (!storage) return false;
  if (m_used > 0) std::memcpy(storage.get(), m_data.get(), static_cast<std::size_t>(m_used));
  m_data = std::move(storage);
  m_capacity = newCapacity;
  return true;
}

void ResourceBuffer::Clear() {
  if (m_capacity > 0) std::memset(m_data.get(), 0, static_cast<std::size_t>(m_capacity));
  m_used = 0;
}

bool ResourceBuffer::SetUsedClearing(std::int32_t n) {
  if (n < 0) return false;
  if (m_capacity < n && !Grow(n - m_capacity)) return false;
  if (n >= m_capacity && !Grow(1)) return false;  // keep the terminating zero byte
  std::memset(m_data.get(), 0, static_cast<std::size_t>(m_capacity));
  m_used = n;
  return true;
}

}  // namespace vornel
