// Physical memory and the processor's descriptor tables: the NT physical-memory section, and
// on Windows 9x the temporary descriptors (the data segment over low memory, the port call
// gate of platform/io_ports.h) and the reads through that segment.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

using NtStatus = std::int32_t;
constexpr NtStatus kStatusSuccess = 0;
constexpr NtStatus kStatusObjectNameNotFound = static_cast<NtStatus>(0xC0000034u);
constexpr NtStatus kStatusAccessDenied = static_cast<NtStatus>(0xC0000022u);

struct SectionResult {
  NtStatus status = kStatusObjectNameNotFound;
  Handle section = kNoHandle;
};

struct ViewResult {
  NtStatus status = kStatusAccessDenied;
  std::uint64_t base = 0;          // where the view was mapped in this process
  std::vector<std::uint8_t> view;  // the mapped bytes, from the aligned offset on
};

enum class DescriptorTable { Gdt, Ldt };

class FirmwareAccess {
 public:
  virtual ~FirmwareAccess() = default;

  // "\\Device\\PhysicalMemory" with SECTION_MAP_READ.
  virtual SectionResult ZwOpenSection(const std::string& name, std::uint32_t access) = 0;
  virtual ViewResult ZwMapViewOfSection(Handle section, std::uint64_t offset, std::uint32_t viewSize) = 0;
  // Unmaps the view holding `address`, its base or any address inside it, as the Windows call
  // does: each mapping has a base of its own, so views of the same offset mapped by several
  // threads at once are told apart. Fails (STATUS_NOT_MAPPED_VIEW) for an address in no view.
  virtual NtStatus ZwUnmapViewOfSection(std::uint64_t address) = 0;
  virtual void CloseSection(Handle section) = 0;

  // Windows 9x only: a free slot in the table, a descriptor written there, and a read through
  // a data segment over the first megabyte of physical memory.
  virtual std::optional<std::uint16_t> FindFreeDescriptor(DescriptorTable table) = 0;
  virtual void DescriptorWrite(DescriptorTable table, std::uint16_t index, const std::array<std::uint8_t, 8>& bytes) = 0;
  virtual std::optional<std::vector<std::uint8_t>> ReadLowMemory9x(std::uint32_t address, std::uint32_t length) = 0;
};

}  // namespace vornel::platform
