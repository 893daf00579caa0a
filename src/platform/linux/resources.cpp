// FindResourceA on Linux: the resource VORNEL_INI (type 23) is the section ".vornel_ini" of
// the executable that started the process (/proc/self/exe). Other resources do not exist.
#include "platform/linux/resources.h"
#include "platform/linux/backend.h"

#include "platform/linux/ascii_case.h"
#include "platform/linux/elf_section.h"
#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr char kConfigResourceName[] = "VORNEL_INI";
constexpr std::uint32_t kConfigResourceType = 23;  // RT_HTML

}  // namespace

std::optional<std::vector<std::uint8_t>> LinuxHostResources::FindResourceA(const std::string& name,
                                                                           std::uint32_t type) {
  if (type != kConfigResourceType || !SameNameIgnoringCase(name, kConfigResourceName)) return std::nullopt;
  return ReadElfSectionFromFile(RootedPath("/proc/self/exe"), kHostConfigSection);
}

HostResources& ResourcesArea() {
  static LinuxHostResources resources;
  return resources;
}

}  // namespace vornel::platform::linux_backend
