// The local IP address. Not gathered by this build yet: the text stays empty.
#include "collector/hardware_collector.h"

namespace vornel {

int CHardwareCollector::GetLocalIp(std::string& /*text*/) { return 0; }

}  // namespace vornel
