// The native round's switch: linked only into the benchmark program that carries the core and
// the Linux backend itself (vornel_round_native), never into a shipped library. It marks the
// snapshot loaded with every slot empty, as after a load that found nothing, so every getter
// sends its probe to its native source.
#include <mutex>
#include <string>

#include "wmi/wmi_connection.h"
#include "wmi/wmi_snapshot.h"

extern "C" void VornelBenchEmptySnapshot(void) {
  std::lock_guard<std::mutex> lock(vornel::TheWmiLoadLock());
  vornel::WmiSnapshot& snapshot = vornel::TheWmiSnapshot();
  for (std::string& slot : snapshot.slots) slot.clear();
  snapshot.loaded.store(true, std::memory_order_release);
}
