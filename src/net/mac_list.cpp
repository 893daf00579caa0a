// The MAC address list behind DLL_VN_GetMACInfo: the companion's answer first. The adapter
// table is not consulted by this build yet.
#include "collector/hardware_collector.h"
#include "net/identity_plugin.h"

namespace vornel {

int CHardwareCollector::GetMacInfo(std::string& text, std::uint32_t /*flags*/) {
  std::string answer;
  if (QueryIdentityPlugin(answer, kPluginFieldMacList) == 1) {
    text = answer;
    return 1;
  }
  text.clear();
  return 0;
}

}  // namespace vornel
