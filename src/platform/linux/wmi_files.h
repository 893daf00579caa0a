// The few reads of the WMI provider that the backend's file tree does not offer: the first
// record of a procfs file, where a link resolves to, and a udev database property. All are
// read under the backend's file-tree root.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vornel::platform::linux_backend {

// Bytes from the start up to and including the first blank line (or the end, or `limit`).
std::optional<std::string> ReadTreeFirstRecord(const std::string& path, std::size_t limit = 64 * 1024);

// Whether `path` resolves (links followed) to somewhere below the directory `directory`.
bool TreePathResolvesBelow(const std::string& path, const std::string& directory);

// The value of "E:KEY=VALUE" in the udev database record `record` ("n2", "b8:0").
std::optional<std::string> ReadUdevProperty(const std::string& record, const std::string& key);

}  // namespace vornel::platform::linux_backend
