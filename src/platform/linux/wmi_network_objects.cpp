// Network adapters and their configurations for the WMI provider, from /sys/class/net (the
// loopback interface left out, interface-index order), the udev database and the
// interfaces' IPv4 addresses.
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/wmi_files.h"
#include "platform/linux/wmi_objects.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr char kLoopbackType[] = "772";  // ARPHRD_LOOPBACK
constexpr std::int32_t kStatusDisconnected = 0;
constexpr std::int32_t kStatusConnected = 2;
constexpr std::int32_t kStatusMediaDisconnected = 7;

struct NetInterface {
  std::string name;
  long index = 0;
  std::optional<std::string> mac;  // "AA:BB:CC:DD:EE:FF"
};

std::string NetPath(const std::string& name, const char* leaf) { return "/sys/class/net/" + name + "/" + leaf; }

// An Ethernet-style hardware address in upper case; nullopt for other address forms.
std::optional<std::string> MacText(const std::optional<std::string>& address) {
  if (!address || address->size() != 17) return std::nullopt;
  std::string mac = *address;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const char c = mac[i];
    if (i % 3 == 2) {
      if (c != ':') return std::nullopt;
    } else {
      if (!IsAsciiHexDigit(c)) return std::nullopt;
      mac[i] = UpperAscii(c);
    }
  }
  return mac;
}

std::vector<NetInterface> ListInterfaces() {
  std::vector<NetInterface> interfaces;
  for (const std::string& name : ListTreeDirectory("/sys/class/net")) {
    const auto type = ReadTreeAttribute(NetPath(name, "type"));
    if (type ? *type == kLoopbackType : name == "lo") continue;
    const auto index = ReadTreeAttribute(NetPath(name, "ifindex"));
    const auto indexNumber = index ? ParseAsciiDecimal(*index) : std::nullopt;
    if (!indexNumber) continue;
    NetInterface entry;
    entry.name = name;
    entry.index = static_cast<long>(*indexNumber);
    entry.mac = MacText(ReadTreeAttribute(NetPath(name, "address")));
    interfaces.push_back(std::move(entry));
  }
  std::sort(interfaces.begin(), interfaces.end(),
            [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
  return interfaces;
}

std::int32_t ConnectionStatus(const std::string& name) {
  if (ReadTreeAttribute(NetPath(name, "operstate")).value_or("") == "up") return kStatusConnected;
  if (ReadTreeAttribute(NetPath(name, "carrier")).value_or("") == "0") return kStatusMediaDisconnected;
  return kStatusDisconnected;
}

bool IsPhysical(const std::string& name) {
  const std::string device = NetPath(name, "device");
  return TreePathExists(device) && !TreePathResolvesBelow(device, "/sys/devices/virtual");
}

std::string AdapterName(const NetInterface& entry) {
  const auto model = ReadUdevProperty("n" + std::to_string(entry.index), "ID_MODEL_FROM_DATABASE");
  return model && !model->empty() ? *model : entry.name;
}

// A snapshot load runs the adapter query and then, on the same thread, the configuration query
// for the adapter it found: the second takes the interface list the first read, so one load
// lists and reads the interfaces once. Taken once; a query without an adapter query before it
// reads the interfaces afresh.
thread_local std::optional<std::vector<NetInterface>> t_listedByAdapterQuery;

}  // namespace

std::vector<WmiObject> NetworkAdapterObjects() {
  std::vector<WmiObject> objects;
  t_listedByAdapterQuery = ListInterfaces();
  for (const NetInterface& entry : *t_listedByAdapterQuery) {
    objects.push_back({
        TextProperty("MACAddress", entry.mac),
        Uint16Property("NetConnectionStatus", ConnectionStatus(entry.name)),
        TextProperty("Name", AdapterName(entry)),
        BoolProperty("PhysicalAdapter", IsPhysical(entry.name)),
    });
  }
  return objects;
}

std::vector<WmiObject> AdapterConfigurationObjects(const LinuxWmiSources& sources, const std::string& mac) {
  std::vector<WmiObject> objects;
  const std::vector<NetInterface> interfaces =
      t_listedByAdapterQuery ? std::move(*std::exchange(t_listedByAdapterQuery, std::nullopt)) : ListInterfaces();
  for (const NetInterface& entry : interfaces) {
    if (!entry.mac || !SameNameIgnoringCase(*entry.mac, mac)) continue;
    std::vector<std::string> addresses;
    if (sources.ipv4Addresses) addresses = sources.ipv4Addresses(entry.name);
    objects.push_back({TextListProperty("IPAddress", addresses)});
  }
  return objects;
}

}  // namespace vornel::platform::linux_backend
