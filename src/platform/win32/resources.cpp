// Host resources on Windows: a resource of the executable that started the process (null
// module), found by name and integer type and copied out of the image.
#include "platform/win32/backend.h"

#include "platform/win32/call_arguments.h"
#include "platform/win32/windows_api.h"

namespace vornel::platform::win32_backend {
namespace {

// Integer resource types are 16 bits wide; a wider number would be cut to another type.
constexpr std::uint32_t kLargestResourceType = 0xFFFF;

class Win32HostResources final : public HostResources {
 public:
  std::optional<std::vector<std::uint8_t>> FindResourceA(const std::string& name, std::uint32_t type) override {
    if (!IsWholeCText(name) || type == 0 || type > kLargestResourceType) return std::nullopt;
    const HRSRC found = ::FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(type));
    if (found == nullptr) return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(nullptr, found);
    if (loaded == nullptr) return std::nullopt;
    const DWORD size = ::SizeofResource(nullptr, found);
    const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(loaded));
    if (bytes == nullptr) return std::nullopt;
    return std::vector<std::uint8_t>(bytes, bytes + size);
  }
};

}  // namespace

HostResources& ResourcesArea() {
  static Win32HostResources resources;
  return resources;
}

}  // namespace vornel::platform::win32_backend
