// The facts the kernel gives about the network links of the caller's own network namespace,
// read without deciding anything: the link list and the IPv4 addresses (netlink route dumps),
// and for one link the device sysfs shows for it, the bus device above that, whether it is
// wireless and its model name in the udev database. Which links are adapters, physical, on
// which bus or the host's own addresses is decided from these values in policy/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform::linux_backend {

// How a fact stands: read; absent (its source says there is none, as for the device of a
// software interface); or unknown (the source cannot be read, or shows another namespace).
enum class Readability : std::uint8_t { kRead, kAbsent, kUnknown };

template <typename T>
struct Fact {
  Readability readability = Readability::kUnknown;
  T value{};

  bool IsRead() const { return readability == Readability::kRead; }
  static Fact Read(T v) { return Fact{Readability::kRead, std::move(v)}; }
  static Fact Absent() { return Fact{Readability::kAbsent, T{}}; }
  static Fact Unknown() { return Fact{Readability::kUnknown, T{}}; }
};

// One link as netlink reports it.
struct NetLink {
  int index = 0;
  std::string name;
  std::uint32_t flags = 0;                  // IFF_*, with IFF_RUNNING and IFF_LOWER_UP as the kernel sets them
  std::uint16_t type = 0;                   // ARPHRD_*
  std::vector<std::uint8_t> address;        // the hardware address; empty when the link has none
  std::optional<std::uint8_t> operState;    // IF_OPER_*; IF_OPER_DOWN for a link that is not up
  std::vector<std::uint32_t> ipv4;          // network byte order, in the kernel's order
};

// Every link of the namespace in interface-index order, without addresses; nullopt when the
// kernel cannot be asked.
std::optional<std::vector<NetLink>> ReadNetLinks();
// Adds the namespace's IPv4 addresses to the links they belong to; false when the kernel
// cannot be asked (the links then have none).
bool ReadNetLinkAddresses(std::vector<NetLink>& links);
// Both, as the adapter tables need them: links without the address list still stand.
std::optional<std::vector<NetLink>> ReadNetLinksWithAddresses();
// The one link of this namespace named `name`, without addresses; nullopt when there is none.
std::optional<NetLink> ReadNetLink(const std::string& name);

// The links of an adapter table just handed out on this thread, for the Connection keys the
// core opens right after it, one for each adapter, so that the kernel is not asked once an
// adapter. Each is handed out once and kept for a moment only; a name they do not hold, a
// second key of the same name or a later key is looked up afresh.
void RememberTableLinks(const std::vector<NetLink>& links);
std::optional<NetLink> FindLink(const std::string& name);  // the table's link, else ReadNetLink

// The parsers behind them over the bytes of one dump's replies. Every length is checked
// against the bytes it describes; a malformed message ends the parse with what came before
// it. ParseLinkDump appends links; ParseAddressDump adds IPv4 addresses to the links it
// names. Each returns true when the dump's final message (NLMSG_DONE) was seen.
bool ParseLinkDump(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links);
bool ParseAddressDump(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links);

// The link's state flags.
bool IsLoopback(const NetLink& link);
bool IsUpAndRunning(const NetLink& link);

// Whether a text can be a Linux interface name (1 to 15 bytes; no "/", ":", "\" or white
// space), so that it can be looked up in sysfs without leaving /sys/class/net.
bool IsPlausibleInterfaceName(const std::string& name);

// The device sysfs shows for a link. The interface's sysfs directory and its device are paths
// as on a real machine ("/sys/devices/pci0000:00/0000:00:03.0/virtio2/net/eth0" and
// ".../virtio2"), taken lexically from the links sysfs holds, never followed out of the tree.
// sysfs is consulted only where it shows this namespace's link: the entry of that name must
// carry the link's index and hardware address; otherwise both facts are unknown. An entry
// for an interface without a parent device (below /sys/devices/virtual/net) gives an absent
// device without being looked at further: no interface directory is read for it. A virtual
// parent device (a simulated radio below /sys/devices/virtual) is a device like any other.
struct LinkDevice {
  Fact<std::string> interfacePath;
  Fact<std::string> device;  // absent for a software interface
};
LinkDevice ReadLinkDevice(const NetLink& link);

// The bus device nearest at or above a device: the first USB device (not one of its
// interfaces), PCMCIA device or PCI function up the tree below /sys/devices; without one, the
// device itself with its own subsystem.
enum class DeviceBus : std::uint8_t { kPci, kUsb, kPcmcia, kOther };
struct BusDevice {
  DeviceBus bus = DeviceBus::kOther;
  std::string name;       // its sysfs name ("0000:00:03.0", "1-2")
  std::string subsystem;  // its subsystem's name ("pci", "usb", "platform"); may be empty
};
Fact<BusDevice> ReadBusDevice(const std::string& devicePath);

// Whether the interface is wireless (its sysfs directory has "wireless" or "phy80211").
Fact<bool> ReadLinkWireless(const LinkDevice& device);

// The adapter's model name in the udev database (ID_MODEL_FROM_DATABASE of record "nINDEX"),
// read only where sysfs shows this namespace's link, as udev numbers that namespace's links.
Fact<std::string> ReadLinkModelName(const NetLink& link, const LinkDevice& device);

}  // namespace vornel::platform::linux_backend
