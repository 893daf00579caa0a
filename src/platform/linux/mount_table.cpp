// Reads the mount table and gives drive letters and drive types to its mounts.
#include "platform/linux/mount_table.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/kernel.h"
#include "platform/linux/ascii_case.h"
#include "platform/linux/call_memory.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/mount_query.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr char kMountInfoPath[] = "/proc/self/mountinfo";
constexpr std::size_t kMountInfoLimit = 4 * 1024 * 1024;

}  // namespace

// mountinfo writes space, tab, newline and backslash in paths as "\ooo" octal escapes.
std::string DecodeOctalEscapes(const std::string& field) {
  std::string decoded;
  decoded.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        decoded += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    decoded += field[i];
  }
  return decoded;
}

namespace {

bool ParseDeviceNumber(const std::string& field, std::uint32_t& major, std::uint32_t& minor) {
  const std::size_t colon = field.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= field.size()) return false;
  const auto majorNumber = ParseAsciiDecimal(field.substr(0, colon));
  const auto minorNumber = ParseAsciiDecimal(field.substr(colon + 1));
  if (!majorNumber || !minorNumber) return false;
  major = *majorNumber;
  minor = *minorNumber;
  return true;
}

std::optional<MountEntry> ParseMountLine(const std::string& line) {
  const std::vector<std::string> words = SplitAsciiFields(line);
  // id parent major:minor root mount-point options [optional fields...] - type source super-options
  if (words.size() < 9) return std::nullopt;
  const auto separator = std::find(words.begin() + 6, words.end(), "-");
  if (words.end() - separator < 3) return std::nullopt;
  MountEntry entry;
  if (!ParseDeviceNumber(words[2], entry.major, entry.minor)) return std::nullopt;
  entry.root = DecodeOctalEscapes(words[3]);
  entry.mountPoint = DecodeOctalEscapes(words[4]);
  entry.options = words[5];
  entry.fsType = DecodeOctalEscapes(*(separator + 1));
  entry.source = DecodeOctalEscapes(*(separator + 2));
  if (words.end() - separator > 3) entry.superOptions = *(separator + 3);
  return entry;
}

// Devices that are files or memory rather than storage of the machine: a loop device shows
// an image file (snap packages mount dozens, which come and go with updates), a RAM disk
// forgets its contents at every start.
bool IsVirtualStorage(const std::string& blockDevice) {
  for (const char* prefix : {"loop", "ram", "zram"}) {
    if (blockDevice.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The kernel name of the block device behind a mount, or empty when it has none. Within a
// call each device number and source is resolved once: a table of bind mounts of one disk
// costs one link read.
std::string ResolveBackingBlockDevice(const MountEntry& mount) {
  if (mount.major != 0) {
    const std::string numbered = "/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
    if (const auto target = ReadTreeLink(numbered)) return BaseName(*target);
  }
  // File systems such as btrfs report an anonymous device number; their source names the
  // device. A FUSE file system's source is whatever its mounter wrote: it names nothing.
  if (mount.source.rfind("/dev/", 0) == 0 && mount.fsType.rfind("fuse", 0) != 0) {
    std::string name = BaseName(mount.source);
    if (const auto target = ReadTreeLink(mount.source)) name = BaseName(*target);  // /dev/mapper/x -> ../dm-0
    if (!name.empty() && TreePathExists("/sys/class/block/" + name)) return name;
  }
  return std::string();
}

std::string BackingBlockDevice(const MountEntry& mount) {
  CallMemory* call = CurrentCallMemory();
  if (call == nullptr) return ResolveBackingBlockDevice(mount);
  std::string key = std::to_string(mount.major) + ":" + std::to_string(mount.minor) + "\n" + mount.fsType + "\n" +
                    mount.source;
  if (const auto known = call->blockDevices.find(key); known != call->blockDevices.end()) return known->second;
  std::string device = ResolveBackingBlockDevice(mount);
  call->blockDevices.emplace(std::move(key), device);
  return device;
}

// The whole disk a block device belongs to: a partition's parent directory in sysfs.
std::string WholeDisk(const std::string& blockDevice) {
  const std::string classPath = "/sys/class/block/" + blockDevice;
  if (!TreePathExists(classPath + "/partition")) return blockDevice;
  if (const auto target = ReadTreeLink(classPath)) {
    const std::string parent = BaseName(DirectoryWithSeparator(*target));
    if (!parent.empty()) return parent;
  }
  return blockDevice;
}

std::uint32_t BlockDriveType(const std::string& blockDevice) {
  const std::string disk = WholeDisk(blockDevice);
  if (disk.rfind("sr", 0) == 0) return kDriveCdrom;
  const std::string diskPath = "/sys/class/block/" + disk;
  if (ReadTreeAttribute(diskPath + "/device/type").value_or("") == "5") return kDriveCdrom;  // SCSI CD/DVD
  if (ReadTreeAttribute(diskPath + "/removable").value_or("0") == "1") return kDriveRemovable;
  return kDriveFixed;
}

std::uint32_t MountDriveType(const MountEntry& mount, const std::string& blockDevice) {
  if (IsNetworkFileSystem(mount.fsType)) return kDriveRemote;
  if (!blockDevice.empty()) return BlockDriveType(blockDevice);
  return kDriveFixed;  // "/" on a file system of no device (overlay, tmpfs, zfs)
}

std::vector<MountEntry> ReadMounts() {
  return ParseMountInfo(ReadTreeFile(kMountInfoPath, kMountInfoLimit).value_or(""));
}

// The last mount at "/" of a table is the one seen; a table without one stands for "/" with
// nothing else known.
MountEntry LastMountAtRoot(const std::vector<MountEntry>& mounts) {
  MountEntry system;
  system.mountPoint = "/";
  system.root = "/";
  for (const auto& mount : mounts) {
    if (mount.mountPoint == "/") system = mount;
  }
  return system;
}

// The kernel's own answer for the root mount, on a real tree only (a fixture tree has its
// own table).
std::optional<MountEntry> KernelRootMount() {
  if (FileTreeRoot() != "/") return std::nullopt;
  return QueryRootMount();
}

std::optional<char> ParseDriveLetter(const std::string& rootPath) {
  if (rootPath.size() < 2 || rootPath.size() > 3 || rootPath[1] != ':') return std::nullopt;
  if (rootPath.size() == 3 && rootPath[2] != '\\' && rootPath[2] != '/') return std::nullopt;
  const char letter = UpperAscii(rootPath[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> mounts;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (auto entry = ParseMountLine(line)) mounts.push_back(std::move(*entry));
  }
  return mounts;
}

bool IsNetworkFileSystem(const std::string& fsType) {
  static const char* const kNetworkTypes[] = {
      "nfs",  "nfs4",       "cifs",  "smb3",           "smbfs",     "ncpfs", "afs",        "ceph",        "9p",
      "coda", "fuse.sshfs", "sshfs", "fuse.glusterfs", "glusterfs", "davfs", "fuse.davfs", "fuse.rclone", "fuse.s3fs"};
  for (const char* type : kNetworkTypes) {
    if (fsType == type) return true;
  }
  return false;
}

MountEntry SystemMount() {
  if (const CallMemory* call = CurrentCallMemory()) {
    if (call->drives) return call->drives->front().mount;
    if (call->systemDrive) return call->systemDrive->mount;
  }
  if (auto mount = KernelRootMount()) return *mount;
  return LastMountAtRoot(ReadMounts());
}

std::vector<Drive> AssignDrives() {
  CallMemory* call = CurrentCallMemory();
  if (call != nullptr && call->drives) return *call->drives;

  const std::vector<MountEntry> mounts = ReadMounts();
  Drive system;
  if (call != nullptr && call->systemDrive) {
    system = *call->systemDrive;
  } else {
    system.mount = KernelRootMount().value_or(LastMountAtRoot(mounts));
    system.blockDevice = BackingBlockDevice(system.mount);
  }

  std::vector<Drive> drives{system};
  std::vector<std::string> lettered;  // file systems that already have a letter
  auto fileSystemKey = [](const MountEntry& m, const std::string& device) {
    return device.empty() ? m.source + "@" + std::to_string(m.major) + ":" + std::to_string(m.minor) : device;
  };
  lettered.push_back(fileSystemKey(system.mount, system.blockDevice));

  for (const auto& mount : mounts) {
    if (drives.back().letter == 'Z') break;
    if (mount.mountPoint == "/") continue;
    const bool network = IsNetworkFileSystem(mount.fsType);
    const std::string device = network ? std::string() : BackingBlockDevice(mount);
    if (!network && (device.empty() || IsVirtualStorage(device))) continue;
    const std::string key = fileSystemKey(mount, device);
    if (std::find(lettered.begin(), lettered.end(), key) != lettered.end()) continue;
    lettered.push_back(key);
    Drive drive;
    drive.letter = static_cast<char>(drives.back().letter + 1);
    drive.mount = mount;
    drive.blockDevice = device;
    drives.push_back(std::move(drive));
  }
  if (call != nullptr) call->drives = drives;
  return drives;
}

std::optional<Drive> FindDrive(const std::string& rootPath) {
  const auto letter = ParseDriveLetter(rootPath);
  if (!letter) return std::nullopt;
  CallMemory* call = CurrentCallMemory();
  if (*letter == 'C' && (call == nullptr || !call->drives)) {
    // The system drive alone needs no table where the kernel names the root mount.
    if (call != nullptr && call->systemDrive) return *call->systemDrive;
    Drive system;
    system.mount = SystemMount();
    system.blockDevice = BackingBlockDevice(system.mount);
    if (call != nullptr) call->systemDrive = system;
    return system;
  }
  for (auto& drive : AssignDrives()) {
    if (drive.letter == *letter) return drive;
  }
  return std::nullopt;
}

std::uint32_t DriveTypeOf(const Drive& drive) { return MountDriveType(drive.mount, drive.blockDevice); }

}  // namespace vornel::platform::linux_backend
