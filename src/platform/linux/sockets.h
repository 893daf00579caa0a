// Windows Sockets on Linux: start-up needs nothing, the host name is the kernel's and its
// IPv4 addresses come from the resolver, in the order it gives them.
#pragma once

#include "platform/sockets.h"

namespace vornel::platform::linux_backend {

class LinuxSockets : public Sockets {
 public:
  bool WSAStartup(std::uint16_t version) override;
  void WSACleanup() override {}
  std::optional<std::string> gethostname(std::uint32_t size) override;
  std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) override;
};

}  // namespace vornel::platform::linux_backend
