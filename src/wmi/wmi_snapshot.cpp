// The snapshot's lifecycle and the dispatcher over it. One load runs at a time; a reader
// that finds the snapshot loaded takes no lock. A load that found no connection leaves the
// snapshot unloaded, and the next request tries again from the start; so does one that broke
// off with an error other than running out of memory.
#include "wmi/wmi_snapshot.h"

#include <mutex>
#include <new>

#include "wmi/wmi_catalogue.h"
#include "wmi/wmi_connection.h"
#include "wmi/wmi_getters.h"

namespace vornel {
namespace {

// A request that arrives on the thread that is loading (a host callback run while a COM
// call waits) finds no values rather than waiting for itself.
thread_local bool t_loading = false;

// Marks this thread as loading for as long as the load runs, however it ends.
struct LoadingOnThisThread {
  LoadingOnThisThread() { t_loading = true; }
  ~LoadingOnThisThread() { t_loading = false; }
};

// Leaves the connection on every path out of a load that connected.
struct DisconnectOnExit {
  ~DisconnectOnExit() { WmiDisconnect(); }
};

// Marks the connection as not open when a load leaves the snapshot unloaded, whatever the
// reason: the last attempt's interfaces are gone, so WmiConnect must not take its "still
// open" shortcut at the next request.
struct ForgetConnectionUnlessFinished {
  bool finished = false;
  ~ForgetConnectionUnlessFinished() {
    if (!finished) TheWmiConnection().status = -1;
  }
};

std::array<std::string, kWmiSlotCount> CutToSlots(const WmiCollectedValues& values) {
  std::array<std::string, kWmiSlotCount> slots;
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = CutToSlot(i, values[i]);
  return slots;
}

bool EnsureLoaded() {
  WmiSnapshot& snapshot = TheWmiSnapshot();
  if (snapshot.loaded.load(std::memory_order_acquire)) return true;
  if (t_loading) return false;
  std::lock_guard<std::mutex> lock(TheWmiLoadLock());
  if (snapshot.loaded.load(std::memory_order_relaxed)) return true;
  {
    const LoadingOnThisThread loading;
    if (WmiLoadSnapshot() != 0) return false;
  }
  snapshot.loaded.store(true, std::memory_order_release);
  return true;
}

}  // namespace

std::string CutToSlot(std::size_t slot, const std::string& value) {
  constexpr std::size_t kMacListSlot = 1;
  static_assert((1u << kMacListSlot) == WMI_MAC_LIST, "the MAC list's slot");
  const std::size_t limit = kWmiSlotTextLimits[slot];
  if (value.size() <= limit) return value;
  if (slot == kMacListSlot) {
    // The entries before the last separator at or below the limit fit whole.
    const std::size_t separator = value.rfind(';', limit);
    if (separator != std::string::npos && separator > 0) return value.substr(0, separator);
  }
  return value.substr(0, limit);
}

WmiSnapshot& TheWmiSnapshot() {
  static WmiSnapshot snapshot;
  return snapshot;
}

std::mutex& TheWmiLoadLock() {
  static std::mutex lock;
  return lock;
}

int WmiLoadSnapshot() {
  ForgetConnectionUnlessFinished outcome;
  try {
    WmiCollectedValues values;
    if (WmiConnect() < 0) return 1;
    const DisconnectOnExit disconnect;
    const WmiConnection& connection = TheWmiConnection();
    if (connection.locator == platform::kNoHandle || connection.services == platform::kNoHandle) return 2;
    try {
      if (RunWmiCatalogue(connection.services, values) == WmiCatalogueOutcome::Complete) {
        // Built aside first, so the slots are written all at once or not at all.
        std::array<std::string, kWmiSlotCount> slots = CutToSlots(values);
        TheWmiSnapshot().slots = std::move(slots);
      }
    } catch (const std::bad_alloc&) {
      // An interrupted run counts as finished with no values.
    }
    outcome.finished = true;
    return 0;
  } catch (...) {
    // Any other error: nothing is kept, and the next request tries again from the start.
    return 3;
  }
}

std::int32_t WmiGetValues(std::uint32_t flags, std::vector<std::string>& values) {
  if (!EnsureLoaded()) return -1;
  for (int slot = 0; slot < kWmiSlotCount; ++slot) {
    if (flags & (1u << slot)) values.push_back(TheWmiSnapshot().slots[static_cast<std::size_t>(slot)]);
  }
  for (const std::string& value : values) {
    if (value.empty()) return -3;
  }
  return 0;
}

}  // namespace vornel
