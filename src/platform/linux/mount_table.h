// The mount table (/proc/self/mountinfo) and the drive letters the backend gives its mounts:
// the file system at "/" is C; other mounts backed by a block device or a network file system
// get D, E, ... in mount order, one letter per file system. Within a collector's call the
// table is read once (platform/linux/call_memory.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform::linux_backend {

struct MountEntry {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::string root;          // the directory of the file system this mount shows
  std::string mountPoint;    // where it is mounted, escapes decoded
  std::string options;       // per-mount options ("rw,relatime")
  std::string fsType;        // "ext4", "nfs4", "fuse.sshfs"
  std::string source;        // "/dev/sda1", "server:/export"
  std::string superOptions;  // the file system's own options, octal escapes kept ("rw,upperdir=/a\\054b")
};

// A mountinfo field with its "\\ooo" octal escapes decoded.
std::string DecodeOctalEscapes(const std::string& field);

// The lines of a mountinfo text that parse; others are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The mount this process sees at "/". On a real tree (root "/") the kernel names it directly
// (statx for its mount id, statmount for its facts) where it can; otherwise it is the last
// mount at "/" of the table. A table that cannot be read gives a mount at "/" of root "/"
// with nothing else known.
MountEntry SystemMount();

struct Drive {
  char letter = 'C';
  MountEntry mount;
  std::string blockDevice;  // kernel name of the backing block device ("sda1"); empty if none
};

// The drives of the current mount table, C first. C is always present, even when the mount
// table cannot be read (it then stands for "/" with nothing else known).
std::vector<Drive> AssignDrives();

// The drive named by "X:", "X:\" or "X:/" (letter in either case); nullopt for anything else
// or a letter no mount has. Drive C needs no table where SystemMount needs none.
std::optional<Drive> FindDrive(const std::string& rootPath);

// The kDrive* value of platform/kernel.h for a drive.
std::uint32_t DriveTypeOf(const Drive& drive);

bool IsNetworkFileSystem(const std::string& fsType);

}  // namespace vornel::platform::linux_backend
