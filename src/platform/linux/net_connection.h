// The Connection key Windows keeps for a network adapter, for one link of this network
// namespace: its facts read (net_links.h) and decided on (policy/adapters.h).
#pragma once

#include "platform/linux/net_links.h"
#include "platform/linux/policy/adapters.h"

namespace vornel::platform::linux_backend {

// The wireless marks are read only for an adapter with a device, the bus device only for a
// physical adapter.
policy::AdapterConnection ReadAdapterConnection(const NetLink& link);

}  // namespace vornel::platform::linux_backend
