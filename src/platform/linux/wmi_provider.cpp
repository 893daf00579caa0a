// The WMI provider of the Linux backend. Until it answers, every connection fails.
#include "platform/linux/wmi_provider.h"

#include "platform/unavailable.h"

namespace vornel::platform::linux_backend {

Wmi& LinuxWmi() {
  static UnavailableWmi wmi;
  return wmi;
}

}  // namespace vornel::platform::linux_backend
