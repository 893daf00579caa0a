// Windows Sockets: start-up, host name and its IPv4 addresses.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

class Sockets {
 public:
  virtual ~Sockets() = default;
  // version: 0x0202 or 0x0101; true when the library started.
  virtual bool WSAStartup(std::uint16_t version) = 0;
  virtual void WSACleanup() = 0;
  // At most `size` bytes with the terminator; nullopt on failure.
  virtual std::optional<std::string> gethostname(std::uint32_t size) = 0;
  // IPv4 addresses in network byte order; nullopt when the name does not resolve.
  virtual std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) = 0;
};

}  // namespace vornel::platform
