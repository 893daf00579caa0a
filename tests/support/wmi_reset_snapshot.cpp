// The test programs' way back to a library-load state between simulated machines. Linked into
// test programs only: a shipped library has no way to forget its snapshot.
#include "wmi/wmi_connection.h"
#include "wmi/wmi_snapshot.h"

namespace vornel {

void WmiResetSnapshot() {
  std::lock_guard<std::mutex> lock(TheWmiLoadLock());
  WmiSnapshot& snapshot = TheWmiSnapshot();
  snapshot.loaded.store(false, std::memory_order_relaxed);
  for (std::string& slot : snapshot.slots) slot.clear();
  TheWmiConnection() = WmiConnection{};
}

}  // namespace vornel
