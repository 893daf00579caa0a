// Ownership of one WMI interface handle (an enumerator or an object of a query run): the
// handle is given back to the platform exactly once, on every path out of its scope.
#pragma once

#include "platform/platform.h"

namespace vornel {

class WmiHandle {
 public:
  WmiHandle() = default;
  explicit WmiHandle(platform::Handle handle) : m_handle(handle) {}
  ~WmiHandle() { Reset(); }
  WmiHandle(const WmiHandle&) = delete;
  WmiHandle& operator=(const WmiHandle&) = delete;
  WmiHandle(WmiHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = platform::kNoHandle; }
  WmiHandle& operator=(WmiHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = other.m_handle;
      other.m_handle = platform::kNoHandle;
    }
    return *this;
  }

  platform::Handle Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != platform::kNoHandle; }

  void Reset() {
    if (m_handle != platform::kNoHandle) {
      platform::Current().wmi.Release(m_handle);
      m_handle = platform::kNoHandle;
    }
  }

 private:
  platform::Handle m_handle = platform::kNoHandle;
};

}  // namespace vornel
