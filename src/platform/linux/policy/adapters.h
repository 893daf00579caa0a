// Which network links are adapters, which of them are physical and on which bus, as the
// Windows sources the core reads would tell it: decided here once, from the facts the link
// reader gives (net_links.h), for the registry's Connection keys and the WMI provider alike.
//
// The rules:
// - Every link but loopback is an adapter, in interface-index order.
// - An adapter is physical when this namespace's sysfs shows it a device below /sys/devices
//   that is not a virtual device. A link sysfs does not show (another namespace's sysfs, a
//   name that is gone) has no device facts and is a software adapter; so is a device link that
//   leads anywhere else.
// - A physical adapter's PnpInstanceID names the bus device nearest above it: "USB\1-2",
//   "PCMCIA\0.0", "PCI\0000:00:03.0" (a virtio or other device under PCI counts as PCI);
//   without one, its own subsystem in capitals ("PLATFORM\soc"), which the physical-adapter
//   test counts as PCI like any other enumerator. A software adapter's is "ROOT\NET\NAME".
//   Only the enumerator before the first "\" decides the bus; the rest names the device.
// - MediaSubType is 2 for a wireless physical adapter, 1 for another physical one, and has no
//   value for a software adapter (so the library's flag word 0xF7 leaves software out).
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
