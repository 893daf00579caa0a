// The platform of the Linux build: every area answers from the machine's own sources, and the
// backend says why a source gave up where Linux can say more than the Windows call.
#include "platform/linux/backend.h"

#include "platform/linux/failure_detail.h"

namespace vornel::platform {

Platform& Backend() {
  using namespace vornel::platform::linux_backend;
  static LinuxFailureDetails failureDetails;
  static Platform platform{KernelArea(),    RegistryArea(),  ComArea(),       WmiArea(),
                           IpHelperArea(),  SocketsArea(),   DeviceIoArea(),  FirmwareArea(),
                           IoPortsArea(),   ProcessorArea(), LibrariesArea(), ResourcesArea(),
                           nullptr,         &failureDetails};
  return platform;
}

}  // namespace vornel::platform
