// ResourceBuffer: the growable, zero-filled byte buffer the host configuration is copied into
// before it is split into lines. It always keeps a zero byte after the bytes in use, so the
// text it holds can be walked as a zero-terminated text without reading past the storage.
#pragma once

#include <cstdint>
#include <memory>

namespace vornel {

class ResourceBuffer {
 public:
  static constexpr std::int32_t kSmallStep = 32;
  static constexpr std::int32_t kLargeStep = 4096;

  // Grows from nothing by `initialRequest` bytes; a failed allocation leaves capacity 0.
  ResourceBuffer(std::int32_t initialRequest, bool largeSteps);
  ResourceBuffer(const ResourceBuffer&) = delete;
  ResourceBuffer& operator=(const ResourceBuffer&) = delete;

  // New capacity = old capacity + max(n, step); the new storage is zero-filled and the used
  // bytes are carried over. False (and nothing changed) when n is negative, the capacity
  // would overflow or the storage cannot be had.
  bool Grow(std::int32_t n);

  // Zeroes the whole storage and sets the used length to 0.
  void Clear();

  // Grows when the capacity is below n, and once more when n would leave no zero byte after
  // the used bytes; then zeroes the whole storage and sets the used length to n. False (and
  // nothing changed) when n is negative or the growth fails.
  bool SetUsedClearing(std::int32_t n);

  std::uint8_t* Data() { return m_data.get(); }
  const std::uint8_t* Data() const { return m_data.get(); }
  std::int32_t Used() const { return m_used; }
  std::int32_t Capacity() const { return m_capacity; }
  std::int32_t Step() const { return m_largeSteps ? kLargeStep : kSmallStep; }

 private:
  std::unique_ptr<std::uint8_t[]> m_data;
  std::int32_t m_used = 0;
  std::int32_t m_capacity = 0;
  bool m_largeSteps;
};

}  // namespace vornel
