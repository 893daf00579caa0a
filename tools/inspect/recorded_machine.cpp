// Capture: every fact read once through the linked core, in table order, with the recording
// layer on; the recorded answers become a machine file, masked when asked, with the library's
// answers beside them when not.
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
  // The answers go in clear, so a masked capture has none; the GUID is new at every call.
  std::vector<std::pair<std::string, std::string>> answers;
  for (const FactReading& fact : facts) {
    if (!options.mask && std::string(fact.key) != "guid") answers.emplace_back(fact.key, fact.hex ? HexText(fact.value) : fact.value);
  }
  if (options.mask) Masker(options.key).Apply(machine);
  return WriteMachineFile(machine, options.comment, answers);
}

}  // namespace vornel::inspect
