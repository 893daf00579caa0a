// The BIOS serial number. Not gathered by this build yet: the text stays empty.
#include "collector/hardware_collector.h"

namespace vornel {

int CHardwareCollector::ReadBiosSerial(std::string& /*text*/) { return 0; }

}  // namespace vornel
