// One recorded reading of every fact, cut into facts at the program's marks; the source notes
// in each piece tell which source answered it.
#include "inspect/fact_sources.h"

#include <vector>

#include "inspect/facts.h"
#include "platform/recording/recording.h"

namespace vornel::inspect {

std::map<std::string, FactSource> RecordFactSources() {
  namespace recording = platform::recording;
  recording::Log log;
  recording::Attach(&log);
  std::vector<FactReading> facts;
  std::string error;
  const bool read = ReadFacts(LinkedExport, facts, error, Reading::Once,
                              [](const FactReading& fact) { recording::Mark("fact", fact.key); });
  recording::Attach(nullptr);
  std::map<std::string, FactSource> sources;
  if (!read) return sources;
  FactSource* current = nullptr;
  for (const recording::Event& event : log.Events()) {
    if (event.op == "mark") {
      current = &sources[event.TextOf("name")];
    } else if (event.op == "source" && current != nullptr) {
      current->noted = true;
      if (event.BoolOf("answered")) {
        current->answered = true;
        current->answeredBy = event.TextOf("name");
      }
    }
  }
  return sources;
}

}  // namespace vornel::inspect
