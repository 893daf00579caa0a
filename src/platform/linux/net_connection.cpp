// The Connection key values of one link: the device sysfs shows for it, whether it is wireless
// where it has a device, and for a physical adapter the bus device above it, decided on by the
// adapter policy.
#include "platform/linux/net_connection.h"

namespace vornel::platform::linux_backend {

policy::AdapterConnection ReadAdapterConnection(const NetLink& link) {
  const LinkDevice device = ReadLinkDevice(link);
  const Fact<bool> wireless = policy::HasDevice(device) ? ReadLinkWireless(device) : Fact<bool>::Unknown();
  const Fact<BusDevice> bus = policy::IsPhysicalAdapter(device) ? ReadBusDevice(device.device.value) : Fact<BusDevice>::Unknown();
  return policy::ConnectionOf(link.name, device, bus, wireless);
}

}  // namespace vornel::platform::linux_backend
