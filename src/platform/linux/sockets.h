// Windows Sockets on Linux: start-up needs nothing, the host name is the kernel's, and the
// host name resolves as Windows resolves the machine's own name: to the IPv4 addresses of
// the machine's interfaces (policy/host_addresses.h). No other name is resolved.
#pragma once

#include <functional>

#include "platform/linux/net_links.h"
#include "platform/sockets.h"

namespace vornel::platform::linux_backend {

class LinuxSockets : public Sockets {
 public:
  // The links of the caller's network namespace with their IPv4 addresses (netlink).
  using LinkSource = std::function<std::optional<std::vector<NetLink>>()>;
  explicit LinuxSockets(LinkSource links = ReadNetLinksWithAddresses) : m_links(std::move(links)) {}

  bool WSAStartup(std::uint16_t version) override;
  void WSACleanup() override {}
  std::optional<std::string> gethostname(std::uint32_t size) override;
  std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) override;

 private:
  const LinkSource m_links;
};

}  // namespace vornel::platform::linux_backend
