// A small read-only registry view under HKEY_LOCAL_MACHINE, built from the machine's own
// sources: HARDWARE\DESCRIPTION\System with SystemBiosDate from the firmware's date, and
// SYSTEM\CurrentControlSet\Control\Network\{4D36E972-...}\NAME\Connection for every interface.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/net_links.h"
#include "platform/linux/policy/adapters.h"
#include "platform/registry.h"

namespace vornel::platform::linux_backend {

// The firmware date as the registry keeps it, "MM/DD/YY", from the kernel's "MM/DD/YYYY"
// (an older firmware's "MM/DD/YY" is kept); nullopt for any other form.
std::optional<std::string> RegistryBiosDate(const std::string& dmiBiosDate);

class LinuxRegistry : public Registry {
 public:
  // The link of this network namespace by name (netlink); a Connection key exists for the
  // namespace's own links only.
  using LinkLookup = std::function<std::optional<NetLink>(const std::string& name)>;
  explicit LinuxRegistry(LinkLookup findLink = FindLink) : m_findLink(std::move(findLink)) {}

  std::optional<Handle> RegOpenKeyExA(Handle parent, const std::string& path, std::uint32_t access) override;
  RegistryValue RegQueryValueExA(Handle key, const std::string& valueName, std::uint32_t bufferSize) override;
  void RegCloseKey(Handle key) override;

 private:
  std::optional<std::string> KeyPath(Handle key);
  std::optional<std::string> CanonicalKey(const std::string& path, std::optional<NetLink>& link) const;

  const LinkLookup m_findLink;
  std::mutex m_mutex;
  std::map<Handle, std::string> m_openKeys;  // handle -> canonical key path
  std::map<Handle, policy::AdapterConnection> m_connections;  // an open Connection key -> its values
  Handle m_nextHandle = 0x1000;
};

}  // namespace vornel::platform::linux_backend
