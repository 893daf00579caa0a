// Bounded reads for the WMI provider below the backend's file-tree root.
#include "platform/linux/wmi_files.h"

#include <limits.h>
#include <stdlib.h>

#include <cerrno>

#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {
namespace {

// realpath follows every link and fails when the path does not exist, so a missing target gives
// nullopt.
std::optional<std::string> Canonical(const std::string& realPath) {
  char resolved[PATH_MAX];
  if (::realpath(realPath.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

}  // namespace

std::optional<std::string> ReadTreeFirstRecord(const std::string& path, std::size_t limit) {
  return ReadTreeFileUntil(path, "\n\n", limit);
}

bool TreePathResolvesBelow(const std::string& path, const std::string& directory) {
  const auto target = Canonical(RootedPath(path));
  // The tree's root is resolved as well, since the target comes back with its links followed and
  // the two prefixes would not match if the root itself lay behind a link.
  const auto root = Canonical(RootedPath("/"));
  if (!target || !root) return false;
  std::string below = (*root == "/" ? std::string() : *root) + directory;
  // The closing slash makes the match end at a path component: "/sys/devices" does not take in
  // "/sys/devices2/x", nor the directory itself.
  if (below.empty() || below.back() != '/') below.push_back('/');
  return target->compare(0, below.size(), below) == 0;
}

std::optional<std::string> ReadUdevProperty(const std::string& record, const std::string& key) {
  const auto content = ReadTreeFile("/run/udev/data/" + record);
  if (!content) return std::nullopt;
  // The "=" is part of the prefix, so a key does not match a longer one that starts with it:
  // "E:NAME=" skips "E:NAME_X=1".
  const std::string prefix = "E:" + key + "=";
  std::size_t start = 0;
  while (start < content->size()) {
    std::size_t end = content->find('\n', start);
    // A last line without a newline runs to the end of the content.
    if (end == std::string::npos) end = content->size();
    if (end - start >= prefix.size() && content->compare(start, prefix.size(), prefix) == 0) {
      return content->substr(start + prefix.size(), end - start - prefix.size());
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace vornel::platform::linux_backend
