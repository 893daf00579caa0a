// Which network links are adapters, which of them are physical and on which bus, as the
// Windows sources the core reads would tell it: decided here once, from the facts the link
// reader gives (net_links.h), for the registry's Connection keys and the WMI provider alike.
//
// The rules:
// - Every link but loopback is an adapter, in interface-index order.
// - An adapter has a device when this namespace's sysfs shows it one below /sys/devices; it
//   is physical when that device is not a virtual one (below /sys/devices/virtual, as a
//   simulated radio's). A link sysfs does not show (another namespace's sysfs, a name that is
//   gone) has no device facts; a device link that leads anywhere else is no device.
// - A physical adapter's PnpInstanceID names the bus device nearest above it: "USB\1-2",
//   "PCMCIA\0.0", "PCI\0000:00:03.0" (a virtio or other device under PCI counts as PCI);
//   without one, its own subsystem in capitals ("PLATFORM\soc"), which the physical-adapter
//   test counts as PCI like any other enumerator. Any other adapter's is "ROOT\NET\NAME".
//   Only the enumerator before the first "\" decides the bus; the rest names the device.
// - MediaSubType is 2 for a wireless adapter with a device, 1 for another adapter with a
//   device, and has no value for one without (so the library's flag word 0xF7 leaves software
//   interfaces out, and takes a root-enumerated virtual radio through its medium, as Windows
//   takes a virtual Wi-Fi adapter).
// - NetConnectionStatus is 2 (connected) when the link's operational state is up, 7 (media
//   disconnected) when it is up but has no carrier, 0 otherwise.
// - The WMI name is the udev database's model name where there is one, else the interface name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/net_links.h"

namespace vornel::platform::linux_backend::policy {

bool IsAdapter(const NetLink& link);
bool HasDevice(const LinkDevice& device);
bool IsPhysicalAdapter(const LinkDevice& device);

// The values of an adapter's Connection key.
struct AdapterConnection {
  std::string pnpInstanceId;
  std::optional<std::uint32_t> mediaSubType;
};
AdapterConnection ConnectionOf(const std::string& interfaceName, const LinkDevice& device,
                               const Fact<BusDevice>& bus, const Fact<bool>& wireless);

constexpr std::int32_t kStatusDisconnected = 0;
constexpr std::int32_t kStatusConnected = 2;
constexpr std::int32_t kStatusMediaDisconnected = 7;
std::int32_t ConnectionStatusOf(const NetLink& link);

std::string AdapterNameOf(const std::string& interfaceName, const Fact<std::string>& modelName);

}  // namespace vornel::platform::linux_backend::policy
