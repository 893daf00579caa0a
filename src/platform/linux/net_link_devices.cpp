// The sysfs facts of one link: its interface directory and device, taken lexically from the
// links sysfs holds (no realpath, nothing followed out of the tree), and only where the entry
// of that name shows this namespace's link; the bus device above the device; the wireless
// marks; the udev model name.
#include <algorithm>
#include <cstdio>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/net_links.h"
#include "platform/linux/wmi_files.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr char kClassNet[] = "/sys/class/net/";
constexpr char kDevices[] = "/sys/devices/";
constexpr char kNoParentInterfaces[] = "/sys/devices/virtual/net/";
constexpr int kMaxAncestors = 32;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// `target` taken from the directory `base` ("/sys/class/net"), with "." and ".." resolved
// by name alone: ".." at the top stays at "/".
std::string LexicalPath(const std::string& base, const std::string& target) {
  std::vector<std::string> parts;
  const std::string whole = !target.empty() && target[0] == '/' ? target : base + "/" + target;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? std::string("/") : path;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The hardware address as sysfs prints it: lower-case hexadecimal bytes joined by ":".
std::string SysfsAddressText(const std::vector<std::uint8_t>& address) {
  std::string text;
  char byte[4];
  for (std::size_t i = 0; i < address.size(); ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ":%02x", address[i]);
    text += byte;
  }
  return text;
}

// Whether the interface directory is that of `link`: sysfs shows the namespace that mounted
// it, so an entry of the same name may be another namespace's interface.
bool ShowsThisLink(const std::string& interfacePath, const NetLink& link) {
  const auto index = ReadTreeAttribute(interfacePath + "/ifindex");
  const auto number = index ? ParseAsciiDecimal(*index) : std::nullopt;
  if (!number || static_cast<long long>(*number) != link.index) return false;
  const auto address = ReadTreeAttribute(interfacePath + "/address");
  return address && *address == SysfsAddressText(link.address);
}

std::string SubsystemOf(const std::string& devicePath) {
  const auto target = ReadTreeLink(devicePath + "/subsystem");
  return target ? BaseName(*target) : std::string();
}

// The device the interface directory's "device" link names; absent without one.
Fact<std::string> LinkedDevice(const std::string& interfacePath) {
  const auto target = ReadTreeLink(interfacePath + "/device");
  if (!target) return Fact<std::string>::Absent();
  const std::string device = LexicalPath(interfacePath, *target);
  return TreePathExists(device) ? Fact<std::string>::Read(device) : Fact<std::string>::Absent();
}

}  // namespace

LinkDevice ReadLinkDevice(const NetLink& link) {
  LinkDevice facts;
  if (!IsPlausibleInterfaceName(link.name)) return facts;
  const std::string entry = kClassNet + link.name;
  // A link to the interface's directory under /sys/devices, as the kernel makes it; a
  // directory in its place where sysfs is an older or a scratch one.
  std::string interfacePath;
  bool classDirectory = false;
  if (const auto target = ReadTreeLink(entry)) {
    interfacePath = LexicalPath(Parent(entry), *target);
  } else if (TreePathExists(entry)) {
    interfacePath = entry;
    classDirectory = true;
  } else {
    return facts;
  }
  if (!StartsWith(interfacePath, "/sys/")) return facts;
  if (!classDirectory && StartsWith(interfacePath, kNoParentInterfaces)) {
    // An interface without a parent device sits in devices/virtual/net, whichever namespace's
    // it is; its directory is not needed, so it is not looked at.
    facts.device = Fact<std::string>::Absent();
    return facts;
  }
  if (!ShowsThisLink(interfacePath, link)) return facts;
  facts.interfacePath = Fact<std::string>::Read(interfacePath);

  const std::string ownLeaf = "/net/" + link.name;
  if (classDirectory) {
    facts.device = LinkedDevice(interfacePath);
  } else if (interfacePath.size() > ownLeaf.size() &&
             interfacePath.compare(interfacePath.size() - ownLeaf.size(), ownLeaf.size(), ownLeaf) == 0) {
    // The kernel places an interface with a parent device at PARENT/net/NAME.
    facts.device = Fact<std::string>::Read(interfacePath.substr(0, interfacePath.size() - ownLeaf.size()));
  } else {
    facts.device = LinkedDevice(interfacePath);
  }
  return facts;
}

Fact<BusDevice> ReadBusDevice(const std::string& devicePath) {
  if (!StartsWith(devicePath, kDevices)) return Fact<BusDevice>::Unknown();
  std::string path = devicePath;
  for (int depth = 0; depth < kMaxAncestors && StartsWith(path, kDevices); ++depth, path = Parent(path)) {
    const std::string subsystem = SubsystemOf(path);
    const std::string name = BaseName(path);
    // A USB interface ("1-2:1.0") hangs on its USB device ("1-2"), which names the adapter.
    if (subsystem == "usb" && name.find(':') == std::string::npos) return Fact<BusDevice>::Read({DeviceBus::kUsb, name, subsystem});
    if (subsystem == "pcmcia") return Fact<BusDevice>::Read({DeviceBus::kPcmcia, name, subsystem});
    if (subsystem == "pci") return Fact<BusDevice>::Read({DeviceBus::kPci, name, subsystem});
  }
  return Fact<BusDevice>::Read({DeviceBus::kOther, BaseName(devicePath), SubsystemOf(devicePath)});
}

Fact<bool> ReadLinkWireless(const LinkDevice& device) {
  if (!device.interfacePath.IsRead()) return Fact<bool>::Unknown();
  const std::string& path = device.interfacePath.value;
  return Fact<bool>::Read(TreePathExists(path + "/wireless") || TreePathExists(path + "/phy80211"));
}

Fact<std::string> ReadLinkModelName(const NetLink& link, const LinkDevice& device) {
  if (!device.interfacePath.IsRead()) return Fact<std::string>::Unknown();
  auto model = ReadUdevProperty("n" + std::to_string(link.index), "ID_MODEL_FROM_DATABASE");
  return model ? Fact<std::string>::Read(std::move(*model)) : Fact<std::string>::Absent();
}

}  // namespace vornel::platform::linux_backend
