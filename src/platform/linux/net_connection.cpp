// The Connection facts of one interface from sysfs: the bus of the nearest USB, PCMCIA or
// PCI device above /sys/class/net/NAME/device gives the PnpInstanceID as Windows spells it,
// and the interface's wireless directory its MediaSubType.
#include <climits>
#include <cstdlib>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/net_links.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr std::uint32_t kMediaWired = 1;
constexpr std::uint32_t kMediaWireless = 2;
constexpr int kMaxAncestors = 32;

// A sysfs identifier such as "0x8086" as the four upper-case hexadecimal digits Windows uses.
std::string HexId(const std::optional<std::string>& value) {
  if (!value) return "0000";
  std::string id = *value;
  if (id.size() > 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X')) id.erase(0, 2);
  for (char c : id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return "0000";
  }
  return id.size() > 8 ? "0000" : UpperAscii(id);
}

// The absolute path (as on a real machine) a sysfs link leads to, or nullopt.
std::optional<std::string> ResolvedTreePath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(RootedPath(path).c_str(), resolved) == nullptr) return std::nullopt;
  const std::string root = FileTreeRoot();
  std::string full(resolved);
  if (root.empty() || root == "/") return full;
  std::string prefix = root;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (full.compare(0, prefix.size(), prefix) != 0 || (full.size() > prefix.size() && full[prefix.size()] != '/')) {
    return std::nullopt;  // the link leads out of the tree
  }
  return full.size() == prefix.size() ? std::string("/") : full.substr(prefix.size());
}

std::string Subsystem(const std::string& devicePath) {
  const auto link = ReadTreeLink(devicePath + "/subsystem");
  return link ? BaseName(*link) : std::string();
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The PnpInstanceID of the nearest USB device, PCMCIA device or PCI function at or above
// `devicePath`; without one, the device's own subsystem in capitals, which counts as another
// enumerator.
std::string InstanceIdOf(const std::string& devicePath) {
  std::string path = devicePath;
  for (int depth = 0; depth < kMaxAncestors && path.size() > 1 && path.compare(0, 13, "/sys/devices/") == 0; ++depth) {
    const std::string subsystem = Subsystem(path);
    if (subsystem == "usb" && TreePathExists(path + "/idVendor")) {
      return "USB\\VID_" + HexId(ReadTreeAttribute(path + "/idVendor")) + "&PID_" +
             HexId(ReadTreeAttribute(path + "/idProduct")) + "\\" + BaseName(path);
    }
    if (subsystem == "pcmcia") return "PCMCIA\\" + UpperAscii(BaseName(path));
    if (subsystem == "pci") {
      return "PCI\\VEN_" + HexId(ReadTreeAttribute(path + "/vendor")) + "&DEV_" +
             HexId(ReadTreeAttribute(path + "/device")) + "\\" + BaseName(path);
    }
    path = Parent(path);
  }
  const std::string own = Subsystem(devicePath);
  return (own.empty() ? std::string("DEVICE") : UpperAscii(own)) + "\\" + BaseName(devicePath);
}

}  // namespace

ConnectionFacts ReadConnectionFacts(const std::string& interfaceName) {
  ConnectionFacts facts;
  const std::string interfacePath = "/sys/class/net/" + interfaceName;
  const auto device = IsPlausibleInterfaceName(interfaceName) ? ResolvedTreePath(interfacePath + "/device")
                                                              : std::nullopt;
  if (!device) {
    facts.pnpInstanceId = "ROOT\\NET\\" + interfaceName;
    return facts;
  }
  facts.pnpInstanceId = InstanceIdOf(*device);
  const bool wireless = TreePathExists(interfacePath + "/wireless") || TreePathExists(interfacePath + "/phy80211");
  facts.mediaSubType = wireless ? kMediaWireless : kMediaWired;
  return facts;
}

}  // namespace vornel::platform::linux_backend
