// Call gates and data segments of the Windows 9x family, placed in a free descriptor-table
// entry for one access and cleared again on every path out of it.
#include "probes/io_ports.h"

#include "platform/platform.h"

namespace vornel {
namespace {

constexpr std::uint16_t kKernelCodeSelector = 0x28;

// A descriptor-table entry written for one access and zeroed when the scope ends.
class ScopedDescriptor {
 public:
  ScopedDescriptor(platform::DescriptorTable table, std::uint16_t index, const std::array<std::uint8_t, 8>& bytes)
      : m_table(table), m_index(index) {
    platform::Current().firmware.DescriptorWrite(m_table, m_index, bytes);
  }
  ~ScopedDescriptor() { platform::Current().firmware.DescriptorWrite(m_table, m_index, {}); }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

 private:
  platform::DescriptorTable m_table;
  std::uint16_t m_index;
};

// Places the gate, runs `access` through it, clears the gate. No free entry: no access.
template <typename Access>
void CallThroughGate(Access access) {
  platform::Platform& p = platform::Current();
  const std::optional<std::uint16_t> index = p.firmware.FindFreeDescriptor(platform::DescriptorTable::Gdt);
  if (!index) return;
  const ScopedDescriptor gate(platform::DescriptorTable::Gdt, *index, CallGateDescriptor(p.ioPorts.PortRoutineAddress()));
  access(p.ioPorts);
}

}  // namespace

std::array<std::uint8_t, 8> CallGateDescriptor(std::uint32_t routine) {
  return {static_cast<std::uint8_t>(routine), static_cast<std::uint8_t>(routine >> 8),
          static_cast<std::uint8_t>(kKernelCodeSelector), static_cast<std::uint8_t>(kKernelCodeSelector >> 8),
          0x00, 0xEC,
          static_cast<std::uint8_t>(routine >> 16), static_cast<std::uint8_t>(routine >> 24)};
}

std::array<std::uint8_t, 8> DataSegmentDescriptor(std::uint32_t base) {
  return {0xFF, 0xFF,
          static_cast<std::uint8_t>(base), static_cast<std::uint8_t>(base >> 8), static_cast<std::uint8_t>(base >> 16),
          0xF2, 0x1F,
          static_cast<std::uint8_t>(base >> 24)};
}

void ReadIoPort(std::uint16_t port, std::uint32_t* value, int width) {
  CallThroughGate([&](platform::IoPorts& ports) { *value = ports.PortIn(port, width); });
}

void WriteIoPort(std::uint16_t port, const std::uint32_t* value, int width) {
  CallThroughGate([&](platform::IoPorts& ports) { ports.PortOut(port, width, *value); });
}

}  // namespace vornel
