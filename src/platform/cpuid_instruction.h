// The CPUID instruction with sub-leaf 0, executed for every leaf asked, as Windows code
// executes it: no check against the highest supported leaf, the registers as the processor
// returns them. For the backends that run on the processor itself (Windows and Linux); the
// core asks through platform::Processor and never includes this header.
#pragma once

#include <cstdint>

#include "platform/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vornel::platform {

inline CpuidRegisters ExecuteCpuid(std::uint32_t leaf) {
  CpuidRegisters regs;
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
  regs.eax = eax;
  regs.ebx = ebx;
  regs.ecx = ecx;
  regs.edx = edx;
#else
  (void)leaf;  // no CPUID on this processor family: every register reads 0
#endif
  return regs;
}

}  // namespace vornel::platform
