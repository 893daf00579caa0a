// A small read-only registry view under HKEY_LOCAL_MACHINE, built from the machine's own
// sources: HARDWARE\DESCRIPTION\System with SystemBiosDate from the firmware's date, and
// SYSTEM\CurrentControlSet\Control\Network\{4D36E972-...}\NAME\Connection for every interface.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/net_links.h"
#include "platform/registry.h"

namespace vornel::platform::linux_backend {

// The firmware date as the registry keeps it, "MM/DD/YY", from the kernel's "MM/DD/YYYY"
// (an older firmware's "MM/DD/YY" is kept); nullopt for any other form.
std::optional<std::string> RegistryBiosDate(const std::string& dmiBiosDate);

class LinuxRegistry : public Registry {
 public:
  std::optional<Handle> RegOpenKeyExA(Handle parent, const std::string& path, std::uint32_t access) override;
  RegistryValue RegQueryValueExA(Handle key, const std::string& valueName, std::uint32_t bufferSize) override;
  void RegCloseKey(Handle key) override;

 private:
  std::optional<std::string> KeyPath(Handle key);

  std::mutex m_mutex;
  std::map<Handle, std::string> m_openKeys;  // handle -> canonical key path
  std::map<Handle, ConnectionFacts> m_connections;  // an open Connection key -> its interface's facts
  Handle m_nextHandle = 0x1000;
};

}  // namespace vornel::platform::linux_backend
