// Network adapters and their configurations for the WMI provider, from the links of the
// caller's network namespace (netlink, interface-index order, loopback left out), with the
// device facts sysfs shows for them, the udev model name of a physical adapter and, for the
// configuration query, the kernel's IPv4 address list.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "platform/linux/ascii_case.h"
#include "platform/linux/policy/adapters.h"
#include "platform/linux/wmi_objects.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr std::size_t kEthernetAddressSize = 6;

// An Ethernet-style hardware address in upper-case colon form; nullopt for other forms.
std::optional<std::string> MacText(const std::vector<std::uint8_t>& address) {
  if (address.size() != kEthernetAddressSize) return std::nullopt;
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  return std::string(text);
}

std::string Dotted(std::uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  return ::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr ? std::string(text) : std::string();
}

std::vector<NetLink> ListAdapterLinks(const LinuxWmiSources& sources) {
  std::vector<NetLink> adapters;
  auto links = sources.links ? sources.links() : std::nullopt;
  if (!links) return adapters;
  for (NetLink& link : *links) {
    if (policy::IsAdapter(link)) adapters.push_back(std::move(link));
  }
  return adapters;
}

// A snapshot load runs the adapter query and then, on the same thread, the configuration query
// for the adapter it found: the second takes the link list the first read, so one load lists
// the links once. Taken once; a query without an adapter query before it lists them afresh.
thread_local std::optional<std::vector<NetLink>> t_listedByAdapterQuery;

}  // namespace

std::vector<WmiObject> NetworkAdapterObjects(const LinuxWmiSources& sources) {
  std::vector<WmiObject> objects;
  t_listedByAdapterQuery = ListAdapterLinks(sources);
  for (const NetLink& link : *t_listedByAdapterQuery) {
    // Only a physical adapter's name can make a snapshot value, so only its model is looked up.
    const LinkDevice device = ReadLinkDevice(link);
    const bool physical = policy::IsPhysicalAdapter(device);
    const Fact<std::string> model = physical ? ReadLinkModelName(link, device) : Fact<std::string>::Absent();
    objects.push_back({
        TextProperty("MACAddress", MacText(link.address)),
        Uint16Property("NetConnectionStatus", policy::ConnectionStatusOf(link)),
        TextProperty("Name", policy::AdapterNameOf(link.name, model)),
        BoolProperty("PhysicalAdapter", physical),
    });
  }
  return objects;
}

std::vector<WmiObject> AdapterConfigurationObjects(const LinuxWmiSources& sources, const std::string& mac) {
  std::vector<WmiObject> objects;
  std::vector<NetLink> links =
      t_listedByAdapterQuery ? std::move(*std::exchange(t_listedByAdapterQuery, std::nullopt)) : ListAdapterLinks(sources);
  std::vector<NetLink*> named;
  for (NetLink& link : links) {
    const auto text = MacText(link.address);
    if (text && SameNameIgnoringCase(*text, mac)) named.push_back(&link);
  }
  // The address list is asked for only when an adapter carries the MAC.
  if (!named.empty() && sources.addresses) sources.addresses(links);
  for (const NetLink* link : named) {
    std::vector<std::string> addresses;
    for (const std::uint32_t address : link->ipv4) addresses.push_back(Dotted(address));
    objects.push_back({TextListProperty("IPAddress", addresses)});
  }
  return objects;
}

}  // namespace vornel::platform::linux_backend
