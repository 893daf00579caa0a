// The platform of the simulated build: every area answers from the installed machine.
#include "platform/sim/backend.h"

namespace vornel::platform {

Platform& Backend() {
  using namespace vornel::sim::detail;
  static Platform platform{KernelArea(),    RegistryArea(),  ComArea(),       WmiArea(),
                           IpHelperArea(),  SocketsArea(),   DeviceIoArea(),  FirmwareArea(),
                           IoPortsArea(),   ProcessorArea(), LibrariesArea(), ResourcesArea()};
  return platform;
}

}  // namespace vornel::platform
