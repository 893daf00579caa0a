// Volume serial, label, file-system name and size of a drive, from the udev device links
// (/dev/disk/by-uuid, /dev/disk/by-label), the file system's own answers on its mount point
// (FS_IOC_GETFSUUID, FS_IOC_GETFSLABEL, FAT_IOCTL_GET_VOLUME_ID) and statfs / statvfs.
#include "platform/linux/volumes.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <array>
#include <cstring>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {
namespace {

// The file system's identity and label as the kernel keeps them (linux/fs.h, linux/msdos_fs.h).
struct FsUuid {
  std::uint8_t length;
  std::uint8_t uuid[16];
};
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid);
constexpr std::size_t kFsLabelMax = 256;
constexpr unsigned long kGetFsLabel = _IOR(0x94, 49, char[kFsLabelMax]);
constexpr unsigned long kFatGetVolumeId = _IOR('r', 0x13, std::uint32_t);

// Windows' file-system flags.
constexpr std::uint32_t kCaseSensitiveSearch = 0x1;
constexpr std::uint32_t kCasePreservedNames = 0x2;
constexpr std::uint32_t kUnicodeOnDisk = 0x4;
constexpr std::uint32_t kReadOnlyVolume = 0x80000;

bool IsFatFamily(const std::string& fsType) { return fsType == "vfat" || fsType == "msdos" || fsType == "exfat"; }

// The name of the first link in a /dev/disk directory that points at the device.
std::optional<std::string> LinkNaming(const std::string& directory, const std::string& blockDevice) {
  if (blockDevice.empty()) return std::nullopt;
  for (const auto& name : ListTreeDirectory(directory)) {
    const auto target = ReadTreeLink(directory + "/" + name);
    if (target && BaseName(*target) == blockDevice) return name;
  }
  return std::nullopt;
}

// The mount point opened as a directory (never a device node or a file bound over it), at the
// first request that needs it; the serial and label requests of one reading share it.
class MountPointDirectory {
 public:
  explicit MountPointDirectory(const Drive& drive) : m_drive(drive) {}
  // The descriptor, or -1 when the mount point cannot be opened.
  int Get() {
    if (!m_opened) {
      m_fd = OpenReadOnly(RootedPath(m_drive.mount.mountPoint), O_DIRECTORY | O_NONBLOCK);
      m_opened = true;
    }
    return m_fd.Valid() ? m_fd.Get() : -1;
  }

 private:
  const Drive& m_drive;
  UniqueFd m_fd;
  bool m_opened = false;
};

// Whether the file system lives on a device of its own, and so carries an identity written
// when it was made. tmpfs, rootfs, proc, overlay and other file systems of anonymous devices
// (device major 0, no device behind them) are made at mount time: what identity they
// report (a random UUID, an f_fsid from the device number handed out at mount) is new at
// every boot, so they have no serial.
bool HasDeviceOfItsOwn(const Drive& drive) { return !drive.blockDevice.empty() || drive.mount.major != 0; }

// The file systems whose f_fsid is derived from their UUID (ext2, ext3 and ext4 give the
// two halves of the UUID folded together), where neither the udev link nor the UUID request
// answered. Others derive it from the device number, which may differ from boot to boot.
bool FsidComesFromUuid(const std::string& fsType) { return fsType == "ext2" || fsType == "ext3" || fsType == "ext4"; }

std::optional<std::uint32_t> SerialFromMountPoint(const Drive& drive, MountPointDirectory& dir) {
  if (dir.Get() < 0) return std::nullopt;
  if (IsFatFamily(drive.mount.fsType)) {
    std::uint32_t volumeId = 0;
    if (::ioctl(dir.Get(), kFatGetVolumeId, &volumeId) == 0) return volumeId;
    return std::nullopt;
  }
  FsUuid id{};
  if (::ioctl(dir.Get(), kGetFsUuid, &id) != 0 || id.length < 4 || id.length > sizeof id.uuid) return std::nullopt;
  bool nil = true;
  for (std::uint8_t i = 0; i < id.length; ++i) nil = nil && id.uuid[i] == 0;
  if (nil) return std::nullopt;  // a nil UUID names no file system
  return (std::uint32_t{id.uuid[0]} << 24) | (std::uint32_t{id.uuid[1]} << 16) | (std::uint32_t{id.uuid[2]} << 8) |
         std::uint32_t{id.uuid[3]};
}

std::optional<std::uint32_t> SerialFromFsid(const Drive& drive) {
  if (!FsidComesFromUuid(drive.mount.fsType)) return std::nullopt;
  struct statfs info;
  if (::statfs(RootedPath(drive.mount.mountPoint).c_str(), &info) != 0) return std::nullopt;
  std::uint32_t low;
  static_assert(sizeof info.f_fsid >= sizeof low, "f_fsid holds two 32-bit words");
  std::memcpy(&low, &info.f_fsid, sizeof low);
  return low;
}

// The file system's UUID (its udev link, else its own answer), a FAT volume id, or an ext
// file system's f_fsid; none for a file system without a device of its own.
std::optional<std::uint32_t> ReadSerial(const Drive& drive, MountPointDirectory& dir) {
  if (!HasDeviceOfItsOwn(drive)) return std::nullopt;
  if (const auto link = LinkNaming("/dev/disk/by-uuid", drive.blockDevice)) {
    if (const auto serial = SerialFromUuidText(DecodeUdevName(*link))) return serial;
  }
  if (const auto serial = SerialFromMountPoint(drive, dir)) return serial;
  return SerialFromFsid(drive);
}

std::string ReadLabel(const Drive& drive, MountPointDirectory& dir) {
  if (const auto link = LinkNaming("/dev/disk/by-label", drive.blockDevice)) return DecodeUdevName(*link);
  if (dir.Get() < 0) return std::string();
  std::array<char, kFsLabelMax> label{};
  if (::ioctl(dir.Get(), kGetFsLabel, label.data()) != 0) return std::string();
  return std::string(label.data(), strnlen(label.data(), label.size()));
}

bool MountedReadOnly(const MountEntry& mount) {
  const std::string options = "," + mount.options + ",";
  return options.find(",ro,") != std::string::npos;
}

}  // namespace

std::optional<std::uint32_t> SerialFromUuidText(const std::string& uuid) {
  std::string digits;
  bool dashed = false;
  for (char c : uuid) {
    if (c == '-') {
      dashed = true;
    } else if (AsciiHexDigitValue(c) >= 0) {
      digits += c;
    } else {
      break;
    }
  }
  if (digits.size() < 8) return std::nullopt;
  const std::size_t start = (!dashed && digits.size() == 16 && uuid.size() == 16) ? 8 : 0;
  std::uint32_t serial = 0;
  for (std::size_t i = start; i < start + 8; ++i)
    serial = (serial << 4) | static_cast<std::uint32_t>(AsciiHexDigitValue(digits[i]));
  return serial;
}

std::string DecodeUdevName(const std::string& name) {
  std::string decoded;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && AsciiHexDigitValue(name[i + 2]) >= 0 &&
        AsciiHexDigitValue(name[i + 3]) >= 0) {
      decoded += static_cast<char>(AsciiHexDigitValue(name[i + 2]) * 16 + AsciiHexDigitValue(name[i + 3]));
      i += 3;
    } else {
      decoded += name[i];
    }
  }
  return decoded;
}

std::optional<VolumeFacts> ReadVolumeFacts(const Drive& drive) { return ReadVolumeFacts(drive, ReadVolumeSpace(drive)); }

std::optional<VolumeFacts> ReadVolumeFacts(const Drive& drive, const std::optional<VolumeSpace>& space) {
  MountPointDirectory dir(drive);
  const auto serial = ReadSerial(drive, dir);
  if (!serial) return std::nullopt;
  VolumeFacts facts;
  facts.serialNumber = *serial;
  facts.label = ReadLabel(drive, dir);
  facts.fileSystemName = UpperAscii(drive.mount.fsType);
  facts.fileSystemFlags = IsFatFamily(drive.mount.fsType) ? kCasePreservedNames | kUnicodeOnDisk
                                                          : kCaseSensitiveSearch | kCasePreservedNames;
  if (MountedReadOnly(drive.mount)) facts.fileSystemFlags |= kReadOnlyVolume;
  if (space && space->maximumComponentLength > 0) facts.maximumComponentLength = space->maximumComponentLength;
  return facts;
}

std::optional<VolumeSpace> ReadVolumeSpace(const Drive& drive) {
  struct statvfs info;
  if (::statvfs(RootedPath(drive.mount.mountPoint).c_str(), &info) != 0) return std::nullopt;
  const std::uint64_t blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  VolumeSpace space;
  space.totalBytes = static_cast<std::uint64_t>(info.f_blocks) * blockSize;
  space.maximumComponentLength = static_cast<std::uint32_t>(info.f_namemax);
  return space;
}

std::optional<std::uint64_t> ReadVolumeSize(const Drive& drive) {
  const auto space = ReadVolumeSpace(drive);
  if (!space) return std::nullopt;
  return space->totalBytes;
}

}  // namespace vornel::platform::linux_backend
