// Processor identification on Windows: the CPUID instruction itself, sub-leaf 0.
#include "platform/win32/backend.h"

#include <cpuid.h>

namespace vornel::platform::win32_backend {
namespace {

class Win32Cpuid final : public Processor {
 public:
  CpuidRegisters Cpuid(std::uint32_t leaf) override {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
    return {eax, ebx, ecx, edx};
  }
};

}  // namespace

Processor& Win32Processor() {
  static Win32Cpuid processor;
  return processor;
}

}  // namespace vornel::platform::win32_backend
