// Fuzz target: the mount-table reader of the Linux backend (/proc/self/mountinfo, whose
// paths anyone who can mount a file system chooses) over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/linux/mount_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto mounts = vornel::platform::linux_backend::ParseMountInfo(text);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  if (mounts.size() > lines) std::abort();  // one entry a line at most
  for (const auto& mount : mounts) {
    // Decoding escapes only ever shortens a field.
    if (mount.mountPoint.size() > size || mount.root.size() > size || mount.source.size() > size) std::abort();
  }
  return 0;
}
