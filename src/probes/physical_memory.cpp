// Reading physical memory: on the NT family a read-only view of the physical-memory section
// through the native system library, on Windows 9x a temporary data segment in the local
// descriptor table over the first megabyte. Library, section, view and segment are given
// back on every path.
#include "collector/hardware_collector.h"
#include "platform/platform.h"
#include "platform/scoped.h"
#include "probes/io_ports.h"

#include <algorithm>
#include <cstring>

namespace vornel {
namespace {

constexpr const char* kNativeLibrary = "ntdll.dll";
constexpr const char* kNativeFunctions[] = {"ZwOpenSection", "ZwMapViewOfSection", "ZwUnmapViewOfSection",
                                            "RtlInitUnicodeString"};
constexpr const char* kPhysicalMemoryName = "\\Device\\PhysicalMemory";
constexpr std::uint32_t SECTION_MAP_READ = 4;
constexpr std::uint32_t kOneMegabyte = 0x100000;

// The native system library as the process has it, or loaded by full path from the system
// directory (owned then, and released by `loaded`).
std::optional<platform::Handle> NativeLibrary(ScopedLibrary& loaded) {
  platform::Platform& p = platform::Current();
  if (const auto module = p.libraries.GetModuleHandleA(kNativeLibrary)) return module;
  const auto directory = p.kernel.GetSystemDirectoryA();
  if (!directory || directory->empty()) return std::nullopt;
  loaded = ScopedLibrary(p.libraries.LoadLibraryA(*directory + "\\" + kNativeLibrary));
  if (!loaded) return std::nullopt;
  return loaded.Get();
}

// A data segment written into a free local-table entry for one read, zeroed afterwards.
class ScopedDataSegment {
 public:
  ScopedDataSegment(std::uint16_t index, std::uint32_t base) : m_index(index) {
    platform::Current().firmware.DescriptorWrite(platform::DescriptorTable::Ldt, m_index, DataSegmentDescriptor(base));
  }
  ~ScopedDataSegment() { platform::Current().firmware.DescriptorWrite(platform::DescriptorTable::Ldt, m_index, {}); }
  ScopedDataSegment(const ScopedDataSegment&) = delete;
  ScopedDataSegment& operator=(const ScopedDataSegment&) = delete;

 private:
  std::uint16_t m_index;
};

}  // namespace

int CHardwareCollector::ReadPhysicalMemory(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
  try {
    return m_isNtPlatform != 0 ? ReadPhysicalMemoryNt(address, length, buffer)
                               : ReadPhysicalMemory9x(address, length, buffer);
  } catch (...) {
    return 0;
  }
}

int CHardwareCollector::ReadPhysicalMemoryNt(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
  try {
    platform::Platform& p = platform::Current();
    ScopedLibrary loaded;
    const auto library = NativeLibrary(loaded);
    if (!library) return 0;
    for (const char* name : kNativeFunctions) {
      if (!p.libraries.GetProcAddress(*library, name)) return 0;
    }
    const std::uint32_t pageSize = p.kernel.GetSystemInfo().pageSize;
    if (pageSize == 0) return 0;  // no alignment can be formed

    const platform::SectionResult opened = p.firmware.ZwOpenSection(kPhysicalMemoryName, SECTION_MAP_READ);
    if (opened.status < 0) return 0;
    const ScopedSection section(opened.section);

    const std::uint32_t inPage = address % pageSize;
    const std::uint64_t offset = address - inPage;
    const std::uint64_t viewSize = static_cast<std::uint64_t>(inPage) + length;
    if (viewSize > 0xFFFFFFFFu) return 0;
    const platform::ViewResult view = p.firmware.ZwMapViewOfSection(section.Get(), offset, static_cast<std::uint32_t>(viewSize));
    if (view.status < 0) return 0;
    ScopedSectionView mapped(view.base + inPage);  // where the copy begins, inside this view

    // The view's bytes as the backend handed them: only what it holds is copied.
    const std::size_t available = view.view.size() > inPage ? view.view.size() - inPage : 0;
    const std::size_t copied = std::min<std::size_t>(available, length);
    if (copied > 0) std::memcpy(buffer, view.view.data() + inPage, copied);
    if (copied < length) std::memset(buffer + copied, 0, length - copied);
    const platform::NtStatus unmapped = mapped.Reset();
    return unmapped >= 0 && copied == length ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int CHardwareCollector::ReadPhysicalMemory9x(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
  try {
    if (address >= kOneMegabyte) return 0;
    platform::FirmwareAccess& firmware = platform::Current().firmware;
    const std::optional<std::uint16_t> index = firmware.FindFreeDescriptor(platform::DescriptorTable::Ldt);
    if (!index) return 0;
    const ScopedDataSegment segment(*index, address);
    const auto bytes = firmware.ReadLowMemory9x(address, length);
    if (!bytes || bytes->size() < length) return 0;
    std::memcpy(buffer, bytes->data(), length);
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace vornel
