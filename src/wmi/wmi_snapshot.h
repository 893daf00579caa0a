// The process-wide snapshot of eleven WMI values: loaded at the first request that needs a
// WMI value, then kept for the life of the process.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

#include "wmi/wmi_flags.h"

namespace vornel {

// Bytes of text a slot holds (its capacity less the terminator); longer values are cut.
constexpr std::array<std::size_t, kWmiSlotCount> kWmiSlotTextLimits = {51, 259, 51, 51, 51, 51,
                                                                        51, 51, 259, 51, 259};

struct WmiSnapshot {
  // Set once, with release order, after a finished load has written the slots; never cleared.
  std::atomic<bool> loaded{false};
  std::array<std::string, kWmiSlotCount> slots;
};

// 0: the load finished and the slots hold its outcome (possibly all empty); 1: no connection
// could be made; 2: the connection reported success but an interface is missing. The caller
// holds the load lock.
int WmiLoadSnapshot();

// Returns the process to its state at library load: unloaded, slots empty, no connection
// attempted. For test programs that run many simulated machines in one process; call it
// only while no request runs. Not exported.
void WmiResetSnapshot();

}  // namespace vornel
