// The kernel's network interfaces as the IP Helper answers need them: the link list and the
// IPv4 addresses of the caller's own network namespace (netlink route dumps), and the device
// facts sysfs shows for an interface (its bus and whether it is wireless).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform::linux_backend {

struct NetLink {
  int index = 0;
  std::string name;
  std::uint32_t flags = 0;     // IFF_*
  std::uint16_t type = 0;      // ARPHRD_*
  std::vector<std::uint8_t> address;
  std::vector<std::uint32_t> ipv4;  // network byte order, in the kernel's order
};

// Every link of the namespace with its IPv4 addresses, in interface-index order; nullopt when
// the kernel cannot be asked.
std::optional<std::vector<NetLink>> ReadNetLinks();

// The parsers behind ReadNetLinks over the bytes of one dump's replies. Every length is
// checked against the bytes it describes; a malformed message ends the parse with what came
// before it. ParseLinkDump appends links; ParseAddressDump adds IPv4 addresses to the links it
// names. Each returns true when the dump's final message (NLMSG_DONE) was seen.
bool ParseLinkDump(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links);
bool ParseAddressDump(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links);

// Whether the link is the loopback interface.
bool IsLoopback(const NetLink& link);

// The Connection facts of an interface from sysfs: a PnpInstanceID naming its nearest USB,
// PCMCIA or PCI device ("ROOT\NET\NAME" without a device), and MediaSubType 2 for a wireless
// interface, 1 for another one with a device, none without a device.
struct ConnectionFacts {
  std::string pnpInstanceId;
  std::optional<std::uint32_t> mediaSubType;
};
ConnectionFacts ReadConnectionFacts(const std::string& interfaceName);

// Whether a text can be a Linux interface name (1 to 15 bytes; no "/", ":", "\" or white
// space), so that it can be looked up in sysfs without leaving /sys/class/net.
bool IsPlausibleInterfaceName(const std::string& name);

}  // namespace vornel::platform::linux_backend
