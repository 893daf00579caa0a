// Owners of the Windows handles the backend keeps between calls: an open registry key and one
// reference to a loaded library, each released when its owner goes away. Move-only.
#pragma once

#include "platform/win32/windows_api.h"

#include <utility>

namespace vornel::platform::win32_backend {

template <typename Raw, typename Release>
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(Raw raw) : m_raw(raw) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(ScopedHandle&& other) noexcept : m_raw(std::exchange(other.m_raw, Raw{})) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      m_raw = std::exchange(other.m_raw, Raw{});
    }
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  Raw Get() const { return m_raw; }
  explicit operator bool() const { return m_raw != Raw{}; }

 private:
  void Reset() {
    if (m_raw != Raw{}) Release{}(m_raw);
    m_raw = Raw{};
  }

  Raw m_raw{};
};

struct CloseRegistryKey {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};

struct FreeLoadedLibrary {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};

using RegistryKey = ScopedHandle<HKEY, CloseRegistryKey>;
using LibraryReference = ScopedHandle<HMODULE, FreeLoadedLibrary>;

}  // namespace vornel::platform::win32_backend
