// Disk facts from sysfs and the udev database, the devices below "/", and the drive order
// the policy makes of them.
#include "platform/linux/disk_identity.h"

#include <algorithm>

#include "platform/linux/ascii_case.h"
#include "platform/linux/call_memory.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/policy/drive_order.h"
#include "platform/linux/wmi_files.h"

namespace vornel::platform::linux_backend {
namespace {

// Devices followed down from "/" at most: more than any real stack of partitions, mapped
// and MD devices, and a bound on a sysfs tree that loops.
constexpr std::size_t kMostDevicesBelowRoot = 256;

bool LettersFrom(const std::string& name, std::size_t from) {
  if (name.size() <= from) return false;
  return std::all_of(name.begin() + static_cast<long>(from), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool DigitsBetween(const std::string& name, std::size_t from, std::size_t to) {
  if (to <= from || to > name.size()) return false;
  return std::all_of(name.begin() + static_cast<long>(from), name.begin() + static_cast<long>(to),
                     [](char c) { return IsAsciiDigit(c); });
}

bool AllDigits(const std::string& text) { return DigitsBetween(text, 0, text.size()); }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::optional<std::string> NonEmpty(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string value = TrimAsciiSpaceEnd(*text);
  if (value.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return value;
}

// The bus from the disk's name; for sd* disks from where the device sits.
std::uint32_t BusTypeOf(const std::string& name, const std::optional<std::string>& linkTarget) {
  if (StartsWith(name, "nvme")) return kBusTypeNvme;
  if (StartsWith(name, "vd") || StartsWith(name, "xvd")) return kBusTypeVirtual;
  if (StartsWith(name, "mmcblk")) return kBusTypeSd;
  if (StartsWith(name, "hd")) return kBusTypeAta;
  const std::string target = linkTarget.value_or("");
  if (target.find("/usb") != std::string::npos) return kBusTypeUsb;
  if (target.find("/ata") != std::string::npos) return kBusTypeSata;
  return kBusTypeScsi;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsPciAddress(const std::string& c) {  // "0000:00:17.0"
  if (c.size() != 12 || c[4] != ':' || c[7] != ':' || c[10] != '.') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11}) {
    if (!IsAsciiHexDigit(c[i])) return false;
  }
  return true;
}

// "NAME<digits>" and nothing else.
bool IsCounted(const std::string& c, const char* name) {
  const std::string prefix = name;
  return c.size() > prefix.size() && StartsWith(c, name) && AllDigits(c.substr(prefix.size()));
}

// The three or four numbers of a SCSI target or device ("0:0:0", "2:0:0:0").
bool IsScsiNumbers(const std::string& c, std::size_t count) {
  std::size_t fields = 1;
  for (const char ch : c) {
    if (ch == ':') {
      ++fields;
    } else if (!IsAsciiDigit(ch)) {
      return false;
    }
  }
  return fields == count && c.front() != ':' && c.back() != ':' && c.find("::") == std::string::npos;
}

// A USB device ("1-1.4") or interface ("1-1.4:1.0"): bus, ports, then the configuration and
// interface.
bool IsUsbComponent(const std::string& c) {
  const std::size_t dash = c.find('-');
  if (dash == std::string::npos || dash == 0 || !AllDigits(c.substr(0, dash))) return false;
  for (std::size_t i = dash + 1; i < c.size(); ++i) {
    if (!IsAsciiDigit(c[i]) && c[i] != '.' && c[i] != ':') return false;
  }
  return dash + 1 < c.size();
}

std::string DiskDirectory(const std::string& name) { return "/sys/block/" + name; }

}  // namespace

bool IsDiskName(const std::string& name) {
  for (const char* prefix : {"sd", "vd", "xvd", "hd"}) {
    const std::string p = prefix;
    if (name.compare(0, p.size(), p) == 0 && LettersFrom(name, p.size())) return true;
  }
  if (name.compare(0, 4, "nvme") == 0) {
    const std::size_t n = name.find('n', 4);
    return n != std::string::npos && DigitsBetween(name, 4, n) && DigitsBetween(name, n + 1, name.size());
  }
  if (name.compare(0, 6, "mmcblk") == 0) return DigitsBetween(name, 6, name.size());
  return false;
}

std::string StablePathFromSysfs(const std::string& linkTarget, const std::optional<std::string>& namespaceId) {
  std::vector<std::string> parts = SplitPath(linkTarget);
  const auto devices = std::find(parts.begin(), parts.end(), "devices");
  if (devices != parts.end()) parts.erase(parts.begin(), devices + 1);
  if (!parts.empty()) parts.pop_back();  // the kernel name
  if (!parts.empty() && parts.back() == "block") parts.pop_back();

  std::vector<std::string> fields;
  bool platformDevice = false;
  for (const std::string& c : parts) {
    if (c == ".." || c == ".") continue;
    if (platformDevice) {
      fields.push_back("platform-" + c);
      platformDevice = false;
    } else if (c == "platform") {
      platformDevice = true;
    } else if (IsPciAddress(c)) {
      fields.push_back("pci-" + c);
    } else if (StartsWith(c, "pci") || c == "nvme" || c == "nvme-subsystem" || c == "mmc_host" ||
               IsCounted(c, "usb") || IsCounted(c, "host") || IsCounted(c, "nvme") || IsCounted(c, "nvme-subsys") ||
               IsCounted(c, "mmc") || IsCounted(c, "virtio") || StartsWith(c, "target") ||
               (StartsWith(c, "mmc") && c.find(':') != std::string::npos)) {
      // A root bus, a class directory, or an instance the kernel counts in probe order.
    } else if (IsCounted(c, "ata")) {
      fields.push_back("ata-" + c.substr(3));
    } else if (IsScsiNumbers(c, 4)) {
      fields.push_back("scsi-" + c.substr(c.find(':') + 1));  // without the host number
    } else if (IsUsbComponent(c)) {
      const std::size_t colon = c.find(':');
      if (colon != std::string::npos) fields.push_back("usb-0:" + c.substr(c.find('-') + 1));
    } else {
      fields.push_back(c);
    }
  }
  if (namespaceId) fields.push_back("nvme-" + *namespaceId);
  std::string path;
  for (const std::string& field : fields) path += (path.empty() ? "" : "-") + field;
  return path;
}

namespace {

// With native NVMe multipath a disk sits under its subsystem, a virtual device numbered in
// probe order that links to its controllers by name ("nvme0" -> ../../../pci0000:00/...):
// the disk sits where its first controller (by place) sits.
std::optional<std::string> NvmeControllerPlace(const std::string& linkTarget) {
  const std::size_t at = linkTarget.find("/nvme-subsystem/");
  if (at == std::string::npos) return std::nullopt;
  const std::string subsystem = "/sys/block/" + linkTarget.substr(0, linkTarget.rfind('/'));
  std::optional<std::string> place;
  for (const std::string& entry : ListTreeDirectory(subsystem)) {
    if (!IsCounted(entry, "nvme")) continue;
    const auto controller = ReadTreeLink(subsystem + "/" + entry);
    if (!controller) continue;
    const std::string path = StablePathFromSysfs(*controller + "/" + entry, std::nullopt);
    if (!place || policy::StablePathBefore(path, *place)) place = path;
  }
  return place;
}

}  // namespace

DiskFacts ReadDiskFacts(const std::string& name) {
  const std::string block = DiskDirectory(name);
  const std::optional<std::string> target = ReadTreeLink(block);
  DiskFacts facts;
  facts.name = name;
  facts.busType = BusTypeOf(name, target);
  if (const auto removable = ReadTreeAttribute(block + "/removable")) {
    if (*removable == "0" || *removable == "1") facts.removable = *removable == "1";
  }
  facts.deviceType = NonEmpty(ReadTreeAttribute(block + "/device/type"));
  if (target) {
    std::optional<std::string> namespaceId;
    if (facts.busType == kBusTypeNvme) {
      namespaceId = NonEmpty(ReadTreeAttribute(block + "/nsid"));
      if (!namespaceId) namespaceId = name.substr(name.rfind('n') + 1);
      if (const auto controller = NvmeControllerPlace(*target)) {
        facts.stablePath = *controller + (controller->empty() ? "" : "-") + "nvme-" + *namespaceId;
        return facts;
      }
    }
    facts.stablePath = StablePathFromSysfs(*target, namespaceId);
  }
  return facts;
}

std::vector<DiskFacts> ReadDisks() {
  std::vector<DiskFacts> disks;
  for (const std::string& name : ListTreeDirectory("/sys/block")) {
    if (IsDiskName(name)) disks.push_back(ReadDiskFacts(name));
  }
  return disks;
}

DiskFacts ReadStorageFacts(const std::string& name) {
  DiskFacts facts;
  facts.name = name;
  facts.serial = DiskSerial(name);
  facts.busType = BusTypeOf(name, StartsWith(name, "sd") ? ReadTreeLink(DiskDirectory(name)) : std::nullopt);
  return facts;
}

std::optional<std::string> OverlayUpperDirectory(const std::string& superOptions) {
  std::size_t start = 0;
  while (start <= superOptions.size()) {
    std::size_t end = superOptions.find(',', start);
    if (end == std::string::npos) end = superOptions.size();
    const std::string option = superOptions.substr(start, end - start);
    if (StartsWith(option, "upperdir=") && option.size() > 9) return DecodeOctalEscapes(option.substr(9));
    start = end + 1;
  }
  return std::nullopt;
}

namespace {

// How many leading directories two paths share ("/var/lib/a", "/var/lib/b/c" -> 2).
std::size_t SharedDirectories(const std::string& a, const std::string& b) {
  const std::vector<std::string> pa = SplitPath(a), pb = SplitPath(b);
  std::size_t shared = 0;
  while (shared < pa.size() && shared < pb.size() && pa[shared] == pb[shared]) ++shared;
  return shared;
}

bool PathIsBelow(const std::string& path, const std::string& directory) {
  if (directory == "/") return StartsWith(path, "/");
  return StartsWith(path, directory.c_str()) && (path.size() == directory.size() || path[directory.size()] == '/');
}

// The block device under an overlay's upper directory. Where this mount namespace shows
// the directory, the block-backed mount it lies in (none when it lies on tmpfs, as on a
// live system). In a container it does not (the path is
// the host's): there the container's own bind mounts from the same host file system (the
// runtime's /etc/hosts, /etc/resolv.conf) name, as their root, a path in that file system
// beside the upper directory; the mount sharing the most leading directories with it.
std::optional<std::string> DeviceUnderUpperDirectory(const std::string& upper, const std::vector<Drive>& drives) {
  const bool shown = TreePathExists(upper);
  const Drive* within = nullptr;
  const Drive* beside = nullptr;
  std::size_t besideShared = 0;
  for (const Drive& drive : drives) {
    if (drive.blockDevice.empty() || drive.mount.mountPoint == "/") continue;
    if (shown && PathIsBelow(upper, drive.mount.mountPoint) &&
        (within == nullptr || drive.mount.mountPoint.size() > within->mount.mountPoint.size())) {
      within = &drive;
    }
    const std::size_t shared = SharedDirectories(upper, drive.mount.root);
    if (shared > besideShared) {
      beside = &drive;
      besideShared = shared;
    }
  }
  if (shown) return within != nullptr ? std::optional<std::string>(within->blockDevice) : std::nullopt;
  if (beside != nullptr) return beside->blockDevice;
  return std::nullopt;
}

BlockDeviceFacts ReadBlockDevice(const std::string& name) {
  const std::string path = "/sys/class/block/" + name;
  BlockDeviceFacts device;
  device.name = name;
  if (TreePathExists(path + "/partition")) {
    // The partition's directory lies in its disk's: ".../block/sda/sda1".
    if (const auto target = ReadTreeLink(path)) {
      const std::size_t slash = target->rfind('/');
      const std::string parent = slash == std::string::npos ? std::string() : BaseName(target->substr(0, slash));
      if (!parent.empty() && parent != "block") device.partitionOf = parent;
    }
  }
  device.slaves = ListTreeDirectory(path + "/slaves");
  return device;
}

}  // namespace

RootFacts ReadRootFacts() {
  // The one use of the mount table here: drive C is the file system at "/".
  const std::vector<Drive> drives = AssignDrives();
  RootFacts root;
  const Drive& system = drives.front();
  root.fsType = system.mount.fsType;
  if (!system.blockDevice.empty()) {
    root.device = system.blockDevice;
  } else if (system.mount.fsType == "overlay") {
    if (const auto upper = OverlayUpperDirectory(system.mount.superOptions)) {
      root.device = DeviceUnderUpperDirectory(*upper, drives);
    }
  }
  if (!root.device) return root;
  std::vector<std::string> pending{*root.device};
  while (!pending.empty() && root.below.size() < kMostDevicesBelowRoot) {
    const std::string name = pending.back();
    pending.pop_back();
    const bool seen = std::any_of(root.below.begin(), root.below.end(),
                                  [&](const BlockDeviceFacts& d) { return d.name == name; });
    if (seen || IsDiskName(name)) continue;
    root.below.push_back(ReadBlockDevice(name));
    const BlockDeviceFacts& device = root.below.back();
    if (device.partitionOf) pending.push_back(*device.partitionOf);
    pending.insert(pending.end(), device.slaves.begin(), device.slaves.end());
  }
  return root;
}

// One exported call opens the first drive up to four times and asks the provider for the
// disks; the order is learnt once a call (the call's memory keeps it), so each would not read
// /sys/block, every disk's facts and the mount table again. The next call learns it afresh,
// so a disk put in or taken out counts from the next call on.
std::vector<std::string> PhysicalDiskNames() {
  const std::string root = FileTreeRoot();
  CallMemory* memory = CurrentCallMemory();
  if (memory != nullptr && memory->physicalDrives && memory->physicalDrivesRoot == root) return *memory->physicalDrives;
  std::vector<std::string> names = policy::OrderPhysicalDrives(ReadDisks(), ReadRootFacts());
  if (memory != nullptr) {
    memory->physicalDrives = names;
    memory->physicalDrivesRoot = root;
  }
  return names;
}

std::optional<std::string> SerialFromVpdPage80(const std::optional<std::string>& page) {
  constexpr std::size_t kHeader = 4;
  if (!page || page->size() < kHeader || static_cast<unsigned char>((*page)[1]) != 0x80) return std::nullopt;
  const std::size_t declared = (static_cast<unsigned char>((*page)[2]) << 8) | static_cast<unsigned char>((*page)[3]);
  const std::size_t length = std::min(declared, page->size() - kHeader);
  std::string serial = page->substr(kHeader, length);
  serial.resize(std::min(serial.size(), serial.find('\0')));
  return NonEmpty(serial);
}

std::optional<std::string> DiskSerial(const std::string& name) {
  const std::string block = DiskDirectory(name);
  if (const auto dev = ReadTreeAttribute(block + "/dev")) {
    if (auto serial = NonEmpty(ReadUdevProperty("b" + TrimAsciiSpaceEnd(*dev), "ID_SERIAL_SHORT"))) return serial;
  }
  if (auto serial = NonEmpty(ReadTreeAttribute(block + "/serial"))) return serial;
  if (auto serial = NonEmpty(ReadTreeAttribute(block + "/device/serial"))) return serial;
  return SerialFromVpdPage80(ReadTreeFile(block + "/device/vpd_pg80", 4096));
}

}  // namespace vornel::platform::linux_backend
