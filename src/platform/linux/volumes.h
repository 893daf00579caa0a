// Volume facts of a lettered drive, as GetVolumeInformationA and GetDiskFreeSpaceExA give
// them: serial number, label, file-system name, limits and size. None of it needs root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/mount_table.h"

namespace vornel::platform::linux_backend {

struct VolumeFacts {
  std::uint32_t serialNumber = 0;
  std::string label;
  std::string fileSystemName;  // the mount's type in upper case ("EXT4", "VFAT")
  std::uint32_t maximumComponentLength = 255;
  std::uint32_t fileSystemFlags = 0;
};

// nullopt when the file system has no serial: none of the udev link, the mount point's UUID
// or FAT volume id requests, or (ext2/3/4) f_fsid tells one, or it has no device of its own
// (tmpfs, rootfs, overlay: an identity made at mount time is no serial).
std::optional<VolumeFacts> ReadVolumeFacts(const Drive& drive);

// What statvfs tells of the file system at the drive's mount point.
struct VolumeSpace {
  std::uint64_t totalBytes = 0;
  std::uint32_t maximumComponentLength = 0;  // 0 when the file system tells none
};
std::optional<VolumeSpace> ReadVolumeSpace(const Drive& drive);

// The same facts with the drive's space already read (one statvfs serves a call's size and
// facts).
std::optional<VolumeFacts> ReadVolumeFacts(const Drive& drive, const std::optional<VolumeSpace>& space);

// Total bytes of the file system at the drive's mount point.
std::optional<std::uint64_t> ReadVolumeSize(const Drive& drive);

// The volume serial a file-system UUID text stands for: an NTFS UUID (sixteen hex digits) is
// the 64-bit NTFS serial, whose low half Windows shows; every other form ("ABCD-1234" of FAT,
// "0f3c1a2b-..." of ext4) gives its first eight hex digits. nullopt with fewer than eight.
std::optional<std::uint32_t> SerialFromUuidText(const std::string& uuid);

// A udev link name with its "\xHH" escapes decoded ("My\x20Disk" -> "My Disk").
std::string DecodeUdevName(const std::string& name);

}  // namespace vornel::platform::linux_backend
