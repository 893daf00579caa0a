// What one collector's call keeps of what it has read: the mount table, the drives, the
// block device behind each device number, each drive's volume facts and space, and the order of the
// physical drives are read at most once a call, however many volume and partition steps ask for them. The memory lives on the
// calling thread from the core's BeginCall to its matching EndCall; outside a call nothing
// is kept and every question reads afresh.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/mount_table.h"
#include "platform/linux/volumes.h"

namespace vornel::platform::linux_backend {

struct CallMemory {
  std::optional<std::vector<Drive>> drives;  // every lettered drive, C first
  std::optional<Drive> systemDrive;          // drive C alone, when found without the table
  std::map<std::string, std::string> blockDevices;     // by device number, type and source
  std::map<char, std::optional<VolumeFacts>> volumes;  // by drive letter
  std::map<char, std::optional<VolumeSpace>> spaces;   // by drive letter
  // The physical drives in drive order, and the file-tree root they were read under.
  std::optional<std::vector<std::string>> physicalDrives;
  std::string physicalDrivesRoot;
};

// Calls nest (a collector built inside another's call shares its memory).
void BeginCallMemory() noexcept;
void EndCallMemory() noexcept;

// The memory of the call under way on this thread; nullptr outside a call.
CallMemory* CurrentCallMemory() noexcept;

}  // namespace vornel::platform::linux_backend
