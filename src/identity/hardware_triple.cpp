// The hardware triple behind DLL_VN_GetHardware: the hardware summary, the disk serial text
// and the MAC list, gathered with one collector, the two latter marked when missing, and each
// fitted to the most the export writes to a host's buffer.
#include "collector/hardware_collector.h"
#include "collector/placeholder.h"
#include "vornel/vornel.h"

namespace vornel {

std::string FitHardwareText(const std::string& text, HardwareTextKind kind) {
  constexpr std::size_t kMost = VORNEL_HARDWARE_TEXT_MAX;
  if (text.size() <= kMost) return text;
  if (kind == HardwareTextKind::MacList) {
    // Only whole entries: the list is cut after the last ";" that fits.
    const std::size_t lastEnd = text.rfind(';', kMost - 1);
    if (lastEnd != std::string::npos) return text.substr(0, lastEnd + 1);
  }
  return text.substr(0, kMost);
}

void CHardwareCollector::BuildHardwareTriple(std::string& summary, std::string& hdd, std::string& mac) {
  BuildHardwareSummary(summary);
  ReadHddInfo(hdd);
  GetMacInfo(mac, ADAPTER_ALL_BUT_ROOT);
  if (hdd.empty()) hdd = LimitsOfAuthority;
  if (mac.empty()) mac = LimitsOfAuthority;
  summary = FitHardwareText(summary, HardwareTextKind::Other);
  hdd = FitHardwareText(hdd, HardwareTextKind::Other);
  mac = FitHardwareText(mac, HardwareTextKind::MacList);
}

}  // namespace vornel
