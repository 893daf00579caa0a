// The disk serial number selection: the companion's answer first. The snapshot and the
// drives themselves are not asked by this build yet.
#include "collector/hardware_collector.h"
#include "net/identity_plugin.h"

namespace vornel {

void CHardwareCollector::ReadHddInfo(std::string& text) {
  std::string answer;
  if (QueryIdentityPlugin(answer, kPluginFieldDiskSerial) == 1) {
    text = answer;
    return;
  }
  text.clear();
}

}  // namespace vornel
