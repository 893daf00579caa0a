// Processor identification: the CPUID instruction.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

// Carries the four registers of one CPUID leaf from a backend's Processor to its caller, zero
// until set.
struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

class Processor {
 public:
  virtual ~Processor() = default;
  virtual CpuidRegisters Cpuid(std::uint32_t leaf) = 0;
};

}  // namespace vornel::platform
