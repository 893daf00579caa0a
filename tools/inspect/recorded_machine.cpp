// Capture: every fact read once through the linked core, in table order, with the recording
// layer on; the recorded answers become a machine file, masked when asked.
#include "inspect/recorded_machine_builder.h"
#include "inspect/facts.h"
#include "inspect/inspect.h"
#include "inspect/machine_writer.h"
#include "inspect/mask.h"

namespace vornel::inspect {

std::string Capture(const CaptureOptions& options) {
  platform::recording::Log log;
  platform::recording::Attach(&log);
  std::vector<FactReading> facts;
  std::string error;
  const bool read = ReadFacts(LinkedExport, facts, error, Reading::Once);
  platform::recording::Attach(nullptr);
  if (!read) return std::string();
  CapturedMachine machine = BuildCapturedMachine(log.Events());
  if (options.mask) Masker(options.key).Apply(machine);
  return WriteMachineFile(machine, options.comment);
}

}  // namespace vornel::inspect
