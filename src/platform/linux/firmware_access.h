// Physical memory of the Linux backend: the physical-memory section is /dev/mem (root only,
// absent in many virtual machines and containers). The Windows 9x operations do not exist on
// this platform, which counts as the NT family.
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/firmware_access.h"
#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {

class LinuxFirmwareAccess : public FirmwareAccess {
 public:
  SectionResult ZwOpenSection(const std::string& name, std::uint32_t access) override;
  ViewResult ZwMapViewOfSection(Handle section, std::uint64_t offset, std::uint32_t viewSize) override;
  NtStatus ZwUnmapViewOfSection(std::uint64_t address) override;
  void CloseSection(Handle section) override;

  std::optional<std::uint16_t> FindFreeDescriptor(DescriptorTable) override { return std::nullopt; }
  void DescriptorWrite(DescriptorTable, std::uint16_t, const std::array<std::uint8_t, 8>&) override {}
  std::optional<std::vector<std::uint8_t>> ReadLowMemory9x(std::uint32_t, std::uint32_t) override { return std::nullopt; }

 private:
  std::mutex m_mutex;
  std::map<Handle, UniqueFd> m_sections;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> m_views;  // base, size
  Handle m_next = 0x2000;
  std::uint64_t m_nextBase = 0x10000000;  // views are read, not mapped: each gets a base of its own
};

}  // namespace vornel::platform::linux_backend
