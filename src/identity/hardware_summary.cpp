// The six-piece hardware summary. Not assembled by this build yet: the text stays empty.
#include "collector/hardware_collector.h"

namespace vornel {

void CHardwareCollector::BuildHardwareSummary(std::string& /*text*/) {}

}  // namespace vornel
