// The IDE ports on Linux: the Windows 9x port accesses do not exist on this platform, which
// counts as the NT family, so input reads 0 and output goes nowhere.
#include "platform/linux/backend.h"

namespace vornel::platform::linux_backend {
namespace {

class LinuxIoPorts final : public IoPorts {
 public:
  std::uint32_t PortIn(std::uint16_t, int) override { return 0; }
  void PortOut(std::uint16_t, int, std::uint32_t) override {}
};

}  // namespace

IoPorts& IoPortsArea() {
  static LinuxIoPorts ports;
  return ports;
}

}  // namespace vornel::platform::linux_backend
