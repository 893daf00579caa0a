// The Connection key values of one link: the device sysfs shows for it, and for a physical
// adapter the bus device above it and whether it is wireless, decided on by the adapter policy.
#include "platform/linux/net_connection.h"

namespace vornel::platform::linux_backend {

policy::AdapterConnection ReadAdapterConnection(const NetLink& link) {
  const LinkDevice device = ReadLinkDevice(link);
  if (!policy::IsPhysicalAdapter(device)) return policy::ConnectionOf(link.name, device, {}, {});
  return policy::ConnectionOf(link.name, device, ReadBusDevice(device.device.value), ReadLinkWireless(device));
}

}  // namespace vornel::platform::linux_backend
