// The machine code. Not computed by this build yet: the text stays empty.
#include "collector/hardware_collector.h"

namespace vornel {

void CHardwareCollector::ComputeMachineDigest(std::string& /*text*/) {}

}  // namespace vornel
