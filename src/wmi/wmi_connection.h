// The WMI connection of a snapshot load: COM entered on the calling thread, a locator and the
// services of the "ROOT\CIMV2" namespace. It exists only while a load runs.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace vornel {

struct WmiConnection {
  // Result of the last attempt: -1 before the first and after every failed one, else the
  // non-negative result of the proxy-blanket call.
  std::int32_t status = -1;
  platform::Handle locator = platform::kNoHandle;
  platform::Handle services = platform::kNoHandle;
  // Whether this attempt's CoInitializeEx succeeded, so that CoUninitialize is owed.
  bool comEntered = false;
};

// The process-wide connection record. Touched only by the snapshot load, one at a time.
WmiConnection& TheWmiConnection();

// Non-negative: locator and services are set. -1: no connection, both none, COM left.
std::int32_t WmiConnect();

// Releases services, then locator (each only when present), then leaves COM. `status` stays.
void WmiDisconnect();

}  // namespace vornel
