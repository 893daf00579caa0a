// Processor identification: the backend's CPUID answers are the instruction's own.
#include <cpuid.h>

#include "../common/check.h"
#include "backend_checks.h"
#include "platform/platform.h"

namespace backend_host {

void CheckProcessor() {
  auto& processor = vornel::platform::Current().processor;
  for (const std::uint32_t leaf : {0u, 1u, 3u, 0x80000000u, 0x80000002u}) {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
    const auto regs = processor.Cpuid(leaf);
    // Leaf 1 EBX carries the APIC id of the processor the thread runs on at that moment.
    const bool ebxStable = leaf != 1;
    wine_check::Expect(regs.eax == eax && (!ebxStable || regs.ebx == ebx) && regs.ecx == ecx && regs.edx == edx,
                       "CPUID leaf " + wine_check::Hex32(leaf) + " as the instruction answers it");
  }
}

}  // namespace backend_host
