// The process-wide snapshot of eleven WMI values: loaded at the first request that needs a
// WMI value, then kept for the life of the process.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "wmi/wmi_flags.h"

namespace vornel {

// Bytes of text a slot holds (its capacity less the terminator); longer values are cut.
constexpr std::array<std::size_t, kWmiSlotCount> kWmiSlotTextLimits = {51, 259, 51, 51, 51, 51,
                                                                        51, 51, 259, 51, 259};

// A collected value as its slot keeps it: whole when it fits, else cut to the slot. The MAC
// list ("MAC;MAC;...") is cut after its last whole entry that fits, never inside an address;
// only a first entry longer than the slot is cut there.
std::string CutToSlot(std::size_t slot, const std::string& value);

struct WmiSnapshot {
  // Set once, with release order, after a finished load has written the slots; never cleared.
  std::atomic<bool> loaded{false};
  std::array<std::string, kWmiSlotCount> slots;
};

// The process-wide snapshot and the lock a load holds.
WmiSnapshot& TheWmiSnapshot();
std::mutex& TheWmiLoadLock();

// Outcomes of one load, and the state each leaves:
//   0  the load finished: the slots hold its outcome (all empty when a query was refused or
//      memory ran out on the way); the caller marks the snapshot loaded, for good.
//   1  no connection could be made: nothing was acquired or kept.
//   2  the connection reported success but an interface is missing: the connection is left.
//   3  the run broke off with any other error: the connection is left, no slot is written.
// After 1, 2 and 3 the connection record says that no connection is open (status -1), so the
// next request connects afresh rather than taking the last attempt's connection as open.
// The caller holds the load lock; no exception leaves it.
int WmiLoadSnapshot();

// Returns the process to its state at library load: unloaded, slots empty, no connection
// attempted. For test programs that run many simulated machines in one process; call it
// only while no request runs. Defined in tests/support/ and linked into test programs only,
// never into a shipped library.
void WmiResetSnapshot();

}  // namespace vornel
