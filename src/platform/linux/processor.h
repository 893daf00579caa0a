// Processor identification on Linux: the CPUID instruction itself.
#pragma once

#include "platform/processor.h"

namespace vornel::platform::linux_backend {

class LinuxProcessor : public Processor {
 public:
  CpuidRegisters Cpuid(std::uint32_t leaf) override;
};

}  // namespace vornel::platform::linux_backend
