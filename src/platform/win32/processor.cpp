// Processor identification on Windows: the CPUID instruction itself.
#include "platform/win32/backend.h"

#include "platform/cpuid_instruction.h"

namespace vornel::platform::win32_backend {
namespace {

class Win32Cpuid final : public Processor {
 public:
  CpuidRegisters Cpuid(std::uint32_t leaf) override { return ExecuteCpuid(leaf); }
};

}  // namespace

Processor& ProcessorArea() {
  static Win32Cpuid processor;
  return processor;
}

}  // namespace vornel::platform::win32_backend
