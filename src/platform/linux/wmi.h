// The library's own answers to its WMI queries on Linux, from the machine's own sources.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/linux/wmi_objects.h"
#include "platform/wmi.h"

namespace vornel::platform::linux_backend {

// A WMI service that knows the library's seven queries and nothing else: any other text is
// refused with WBEM_E_INVALID_QUERY. Objects are built from the sources when a query runs.
class LinuxWmiProvider : public Wmi {
 public:
  explicit LinuxWmiProvider(LinuxWmiSources sources);
  ~LinuxWmiProvider() override;
  LinuxWmiProvider(const LinuxWmiProvider&) = delete;
  LinuxWmiProvider& operator=(const LinuxWmiProvider&) = delete;

  HResult CoInitializeSecurity() override;
  InterfaceResult CoCreateInstanceWbemLocator() override;
  InterfaceResult ConnectServer(Handle locator, const std::string& nameSpace) override;
  HResult CoSetProxyBlanket(Handle services, const ProxyBlanket& blanket) override;
  InterfaceResult ExecQuery(Handle services, const std::string& language, const std::string& query,
                            std::uint32_t flags) override;
  WmiNextResult Next(Handle enumerator, std::int32_t timeout) override;
  WmiPropertyResult Get(Handle object, const std::string& property, bool wantCimType) override;
  void Release(Handle object) override;

  // Interfaces handed out and not yet released (a test's view of leaks).
  std::size_t OpenHandles() const;

 private:
  struct Node;
  Handle Add(std::unique_ptr<Node> node);
  Node* Find(Handle handle, int kind);

  const LinuxWmiSources m_sources;
  mutable std::mutex m_lock;
  std::unordered_map<Handle, std::unique_ptr<Node>> m_nodes;
  Handle m_lastHandle = 0;
};

}  // namespace vornel::platform::linux_backend
