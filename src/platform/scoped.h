// Scoped owners for everything the core acquires through the platform: a registry key, a
// COM apartment entry, a device handle, a loaded library, a physical-memory section and its
// view, a socket-library start-up. Each gives its acquisition back exactly once, on every path
// out of its scope, so a probe never releases by hand after code that can throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace vornel {

namespace scoped_detail {

// One platform handle and the operation that gives it back. Movable, not copyable.
template <typename Releaser>
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(platform::Handle handle) : m_handle(handle) {}
  explicit ScopedHandle(const std::optional<platform::Handle>& handle)
      : m_handle(handle.value_or(platform::kNoHandle)) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, platform::kNoHandle)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, platform::kNoHandle);
    }
    return *this;
  }

  platform::Handle Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != platform::kNoHandle; }

  void Reset() {
    if (m_handle != platform::kNoHandle) Releaser::Release(std::exchange(m_handle, platform::kNoHandle));
  }

 private:
  platform::Handle m_handle = platform::kNoHandle;
};

struct RegistryKeyReleaser {
  static void Release(platform::Handle key) { platform::Current().registry.RegCloseKey(key); }
};
struct DeviceHandleReleaser {
  static void Release(platform::Handle device) { platform::Current().deviceIo.CloseHandle(device); }
};
struct LibraryReleaser {
  static void Release(platform::Handle module) { platform::Current().libraries.FreeLibrary(module); }
};
struct SectionReleaser {
  static void Release(platform::Handle section) { platform::Current().firmware.CloseSection(section); }
};

}  // namespace scoped_detail

// An open registry key (RegOpenKeyExA), closed with RegCloseKey.
using ScopedRegistryKey = scoped_detail::ScopedHandle<scoped_detail::RegistryKeyReleaser>;
// An open device (CreateFileA), closed with CloseHandle.
using ScopedDeviceHandle = scoped_detail::ScopedHandle<scoped_detail::DeviceHandleReleaser>;
// A library this code loaded itself (LoadLibraryA), released with FreeLibrary. A module found
// with GetModuleHandleA is not owned and is never put in one.
using ScopedLibrary = scoped_detail::ScopedHandle<scoped_detail::LibraryReleaser>;
// An open physical-memory section (ZwOpenSection), closed with its handle.
using ScopedSection = scoped_detail::ScopedHandle<scoped_detail::SectionReleaser>;

// A mapped view of a section (ZwMapViewOfSection), unmapped by an address inside it (its base
// or where the copy began), never by the physical offset it shows.
class ScopedSectionView {
 public:
  ScopedSectionView() = default;
  explicit ScopedSectionView(std::uint64_t address) : m_base(address), m_mapped(true) {}
  ~ScopedSectionView() { Reset(); }
  ScopedSectionView(const ScopedSectionView&) = delete;
  ScopedSectionView& operator=(const ScopedSectionView&) = delete;

  // Unmaps the view; the status of the unmapping, or success when nothing was mapped.
  platform::NtStatus Reset() {
    if (!m_mapped) return platform::kStatusSuccess;
    m_mapped = false;
    return platform::Current().firmware.ZwUnmapViewOfSection(m_base);
  }

 private:
  std::uint64_t m_base = 0;
  bool m_mapped = false;
};

// One entry into COM on the calling thread. CoUninitialize follows only an entry that
// succeeded (S_OK or S_FALSE); a refused entry (another apartment model) leaves the host's
// apartment as it was.
class ScopedComApartment {
 public:
  // CoInitialize, the single-threaded form.
  static ScopedComApartment Initialize() { return ScopedComApartment(platform::Current().com.CoInitialize()); }
  // CoInitializeEx with the given model.
  static ScopedComApartment InitializeEx(std::uint32_t coinit) {
    return ScopedComApartment(platform::Current().com.CoInitializeEx(coinit));
  }

  ~ScopedComApartment() { Reset(); }
  ScopedComApartment(const ScopedComApartment&) = delete;
  ScopedComApartment& operator=(const ScopedComApartment&) = delete;
  ScopedComApartment(ScopedComApartment&& other) noexcept
      : m_result(other.m_result), m_entered(std::exchange(other.m_entered, false)) {}

  platform::HResult Result() const { return m_result; }
  bool Entered() const { return m_entered; }

  void Reset() {
    if (m_entered) {
      m_entered = false;
      platform::Current().com.CoUninitialize();
    }
  }

 private:
  explicit ScopedComApartment(platform::HResult result) : m_result(result), m_entered(result >= 0) {}

  platform::HResult m_result = platform::kEFail;
  bool m_entered = false;
};

// One start-up of the socket library (WSAStartup), balanced by WSACleanup when it succeeded.
class ScopedSocketStartup {
 public:
  explicit ScopedSocketStartup(std::uint16_t version) : m_started(platform::Current().sockets.WSAStartup(version)) {}
  ~ScopedSocketStartup() { Reset(); }
  ScopedSocketStartup(const ScopedSocketStartup&) = delete;
  ScopedSocketStartup& operator=(const ScopedSocketStartup&) = delete;

  bool Started() const { return m_started; }
  explicit operator bool() const { return m_started; }

  void Reset() {
    if (m_started) {
      m_started = false;
      platform::Current().sockets.WSACleanup();
    }
  }

 private:
  bool m_started = false;
};

}  // namespace vornel
