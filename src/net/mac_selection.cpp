// The one MAC that identifies the machine. Not gathered by this build yet: the text stays
// empty.
#include "collector/hardware_collector.h"

namespace vornel {

void CHardwareCollector::SelectIdentifyingMac(std::string& /*text*/) {}

}  // namespace vornel
