// Host resources on Linux: a resource is an ELF section of the process's own executable.
#pragma once

#include "platform/resources.h"

namespace vornel::platform::linux_backend {

// The section that carries the resource VORNEL_INI of type 23. A host adds it with
//   objcopy --add-section .vornel_ini=file.ini --set-section-flags .vornel_ini=noload,readonly host host
constexpr char kHostConfigSection[] = ".vornel_ini";

class LinuxHostResources : public HostResources {
 public:
  std::optional<std::vector<std::uint8_t>> FindResourceA(const std::string& name, std::uint32_t type) override;
};

}  // namespace vornel::platform::linux_backend
