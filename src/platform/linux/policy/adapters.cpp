// The adapter rules of adapters.h over fact values.
#include "platform/linux/policy/adapters.h"

#include <linux/if.h>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend::policy {
namespace {

// Turns link, device, bus and wireless facts into what an adapter shows: whether it counts, its
// instance ID, medium, status and name. The functions keep no state and read nothing themselves,
// so the caller supplies each fact. HasDevice is the base test: IsPhysicalAdapter narrows it by
// excluding virtual devices, and ConnectionOf uses both, the first for the medium and the second
// for the ID.
constexpr std::uint32_t kMediaWired = 1;
constexpr std::uint32_t kMediaWireless = 2;
constexpr std::uint8_t kOperUp = 6;  // IF_OPER_UP

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string InstanceIdOf(const BusDevice& device) {
  switch (device.bus) {
    case DeviceBus::kPci:
      return "PCI\\" + device.name;
    case DeviceBus::kUsb:
      return "USB\\" + device.name;
    case DeviceBus::kPcmcia:
      return "PCMCIA\\" + UpperAscii(device.name);
    case DeviceBus::kOther:
      break;
  }
  return (device.subsystem.empty() ? std::string("DEVICE") : UpperAscii(device.subsystem)) + "\\" + device.name;
}

}  // namespace

bool IsAdapter(const NetLink& link) { return !IsLoopback(link); }

bool HasDevice(const LinkDevice& device) {
  // The trailing slash limits the match to paths below the directory. An absent or unknown device
  // fails the first test.
  return device.device.IsRead() && StartsWith(device.device.value, "/sys/devices/");
}

bool IsPhysicalAdapter(const LinkDevice& device) {
  return HasDevice(device) && !StartsWith(device.device.value, "/sys/devices/virtual/");
}

AdapterConnection ConnectionOf(const std::string& interfaceName, const LinkDevice& device,
                               const Fact<BusDevice>& bus, const Fact<bool>& wireless) {
  AdapterConnection connection;
  // An unread wireless fact counts as wired; without a device the medium stays empty.
  if (HasDevice(device)) connection.mediaSubType = wireless.IsRead() && wireless.value ? kMediaWireless : kMediaWired;
  if (!IsPhysicalAdapter(device)) {
    connection.pnpInstanceId = "ROOT\\NET\\" + interfaceName;
    return connection;
  }
  // A device whose bus cannot be told is named by itself, as a device of no known bus.
  const BusDevice busDevice = bus.IsRead() ? bus.value : BusDevice{DeviceBus::kOther, BaseName(device.device.value), ""};
  connection.pnpInstanceId = InstanceIdOf(busDevice);
  return connection;
}

std::int32_t ConnectionStatusOf(const NetLink& link) {
  // The operational state wins over the flags. With no state reported this comparison is false, so
  // a link with IFF_UP but no IFF_LOWER_UP gives 7, and one with both gives 0.
  if (link.operState == kOperUp) return kStatusConnected;
  if ((link.flags & IFF_UP) != 0 && (link.flags & IFF_LOWER_UP) == 0) return kStatusMediaDisconnected;
  return kStatusDisconnected;
}

std::string AdapterNameOf(const std::string& interfaceName, const Fact<std::string>& modelName) {
  return modelName.IsRead() && !modelName.value.empty() ? modelName.value : interfaceName;
}

}  // namespace vornel::platform::linux_backend::policy
