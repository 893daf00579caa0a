// The processor identification instruction on the simulated machine: the leaves the machine
// file gives, all zero for any other.
#include "platform/sim/backend.h"
#include "platform/sim/sim_state.h"
#include "platform/sim/trace.h"

namespace vornel::sim::detail {
namespace {

class SimProcessor : public platform::Processor {
 public:
  platform::CpuidRegisters Cpuid(std::uint32_t leaf) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    platform::CpuidRegisters regs;
    const auto found = s.machine.cpuid.find(leaf);
    if (!injected && found != s.machine.cpuid.end()) regs = {found->second[0], found->second[1], found->second[2], found->second[3]};
    TraceLine line("CPUID");
    line.Hex("leaf", leaf).Hex("eax", regs.eax).Hex("ebx", regs.ebx).Hex("ecx", regs.ecx).Hex("edx", regs.edx);
    s.Emit(line);
    return regs;
  }
};

}  // namespace

platform::Processor& ProcessorArea() {
  static SimProcessor processor;
  return processor;
}

}  // namespace vornel::sim::detail
