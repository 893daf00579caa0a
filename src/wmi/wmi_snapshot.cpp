// The process-wide snapshot of WMI values and the dispatcher that loads it on first use.
// Until this build connects to WMI, every load fails, so each probe uses its native source.
#include <array>

#include "wmi/wmi_getters.h"

namespace vornel {
namespace {

struct WmiSnapshot {
  bool loaded = false;
  std::array<std::string, kWmiSlotCount> slots;
};

WmiSnapshot g_snapshot;

int WmiLoadSnapshot() { return 1; }

}  // namespace

std::int32_t WmiGetValues(std::uint32_t flags, std::vector<std::string>& values) {
  if (!g_snapshot.loaded) {
    if (WmiLoadSnapshot() != 0) return -1;
    g_snapshot.loaded = true;
  }
  for (int slot = 0; slot < kWmiSlotCount; ++slot) {
    if (flags & (1u << slot)) values.push_back(g_snapshot.slots[static_cast<std::size_t>(slot)]);
  }
  for (const auto& value : values) {
    if (value.empty()) return -3;
  }
  return 0;
}

}  // namespace vornel
