// The mount at the process's root as the kernel itself tells it, without the mount table:
// statx gives the root's unique mount id, statmount(2) that mount's facts.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/mount_table.h"

namespace vornel::platform::linux_backend {

// nullopt where the kernel has no statmount (before 6.8), refuses it, or leaves out a fact
// the mount table would show (a source, a FUSE subtype), or where the mount found is not at
// "/": the table then answers.
std::optional<MountEntry> QueryRootMount();

// The per-mount options as mountinfo writes them ("rw,nosuid,relatime") from statmount's
// MOUNT_ATTR_* bits.
std::string MountOptionsFromAttributes(std::uint64_t attributes);

}  // namespace vornel::platform::linux_backend
