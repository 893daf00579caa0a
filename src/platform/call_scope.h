// One collector's call, told to the platform for as long as the collector lives: the
// backend may keep what it read during the call (KernelServices::BeginCall).
#pragma once

#include "platform/platform.h"

namespace vornel::platform {

class CallScope {
 public:
  CallScope() : m_kernel(Current().kernel) { m_kernel.BeginCall(); }
  ~CallScope() { m_kernel.EndCall(); }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  KernelServices& m_kernel;
};

}  // namespace vornel::platform
