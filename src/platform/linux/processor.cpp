// Processor identification on Linux: the CPUID instruction itself.
#include "platform/linux/processor.h"
#include "platform/linux/backend.h"

#include "platform/cpuid_instruction.h"

namespace vornel::platform::linux_backend {

CpuidRegisters LinuxProcessor::Cpuid(std::uint32_t leaf) { return ExecuteCpuid(leaf); }

Processor& ProcessorArea() {
  static LinuxProcessor processor;
  return processor;
}

}  // namespace vornel::platform::linux_backend
