// Recording of the processor identification instruction.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Forwards each CPUID query to the wrapped backend, then files the leaf and the four returned
// registers in the attached log.
class RecordingProcessor : public Processor {
 public:
  explicit RecordingProcessor(Processor& inner) : m_inner(inner) {}

  CpuidRegisters Cpuid(std::uint32_t leaf) override {
    const CpuidRegisters regs = m_inner.Cpuid(leaf);
    Event event("CPUID");
    event.Hex("leaf", leaf).Hex("eax", regs.eax).Hex("ebx", regs.ebx).Hex("ecx", regs.ecx).Hex("edx", regs.edx);
    // An event that carries a whole result is not folded with its neighbours, so repeated queries
    // of one leaf stay separate entries.
    event.answer = regs;
    Record(std::move(event));
    return regs;
  }

 private:
  Processor& m_inner;
};

}  // namespace

Processor& RecordedProcessor(Processor& inner) {
  static RecordingProcessor processor(inner);
  return processor;
}

}  // namespace vornel::platform::recording
