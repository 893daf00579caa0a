// Host resources: the bytes of a resource embedded in the executable that started the process.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

class HostResources {
 public:
  virtual ~HostResources() = default;
  // FindResourceA with a null module, then LoadResource, SizeofResource and LockResource.
  // nullopt when the resource is missing or any of those calls fails.
  virtual std::optional<std::vector<std::uint8_t>> FindResourceA(const std::string& name, std::uint32_t type) = 0;
};

}  // namespace vornel::platform
