// WMI on Windows. Until it connects, every connection fails.
#include "platform/win32/wmi_com.h"

#include "platform/unavailable.h"

namespace vornel::platform::win32_backend {

Wmi& Win32Wmi() {
  static UnavailableWmi wmi;
  return wmi;
}

}  // namespace vornel::platform::win32_backend
