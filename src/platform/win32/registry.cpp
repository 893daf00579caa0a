// Registry reads on Windows. The backend owns every key it opens until the core closes it, and
// answers only for HKEY_LOCAL_MACHINE and those keys: a number it did not hand out, or one
// already closed, fails as an invalid handle does instead of reaching a key Windows may have
// reused. A value is read into a buffer of exactly the size asked for.
#include "platform/win32/backend.h"

#include "platform/win32/call_arguments.h"
#include "platform/win32/scoped_handles.h"
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace vornel::platform::win32_backend {
namespace {

class Win32RegistryReads final : public Registry {
 public:
  std::optional<Handle> RegOpenKeyExA(Handle parent, const std::string& path, std::uint32_t access) override {
    if (!IsWholeCText(path)) return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    const HKEY parentKey = Find(parent);
    if (parentKey == nullptr) return std::nullopt;
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(parentKey, path.c_str(), 0, access, &opened) != ERROR_SUCCESS) return std::nullopt;
    RegistryKey key(opened);
    const Handle handle = reinterpret_cast<Handle>(opened);
    m_open[handle] = std::move(key);
    return handle;
  }

  RegistryValue RegQueryValueExA(Handle key, const std::string& valueName, std::uint32_t bufferSize) override {
    RegistryValue value;
    if (!IsWholeCText(valueName)) return value;
    // The buffer always has an address, so a size of 0 asks as a zero-byte buffer would
    // (ERROR_MORE_DATA for a value that holds bytes), not as the size-only query.
    std::vector<BYTE> data(bufferSize == 0 ? 1 : bufferSize, 0);
    DWORD type = REG_NONE;
    DWORD size = bufferSize;
    std::lock_guard<std::mutex> lock(m_mutex);
    const HKEY hkey = Find(key);
    if (hkey == nullptr) {
      value.status = ERROR_INVALID_HANDLE;
      return value;
    }
    const LONG status = ::RegQueryValueExA(hkey, valueName.c_str(), nullptr, &type, data.data(), &size);
    value.status = static_cast<std::uint32_t>(status);
    value.type = type;
    value.dataSize = size;
    if (status == ERROR_SUCCESS) {
      data.resize(std::min<DWORD>(size, bufferSize));
      value.data = std::move(data);
    }
    return value;
  }

  void RegCloseKey(Handle key) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(key);  // the owner closes the key
  }

 private:
  // The key behind a handle the core holds; null when this backend did not open it.
  HKEY Find(Handle handle) const {
    if (handle == kLocalMachineKey) return HKEY_LOCAL_MACHINE;
    const auto found = m_open.find(handle);
    return found != m_open.end() ? found->second.Get() : nullptr;
  }

  // Held across each Windows call, so a key cannot be closed by one thread while another
  // still reads it.
  std::mutex m_mutex;
  std::map<Handle, RegistryKey> m_open;
};

}  // namespace

Registry& RegistryArea() {
  // Never destroyed: nothing may close keys from inside the loader's unload notification.
  static Win32RegistryReads* const registry = new Win32RegistryReads;
  return *registry;
}

}  // namespace vornel::platform::win32_backend
