// COM on Linux: there is no apartment to enter, and GUIDs are random version-4 identifiers.
#pragma once

#include "platform/com.h"

namespace vornel::platform::linux_backend {

class LinuxCom : public Com {
 public:
  HResult CoInitialize() override;
  HResult CoInitializeEx(std::uint32_t coinit) override;
  void CoUninitialize() override;
  GuidResult CoCreateGuid() override;
};

}  // namespace vornel::platform::linux_backend
