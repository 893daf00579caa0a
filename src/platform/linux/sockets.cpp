// Host name and addresses: gethostname, then getaddrinfo for IPv4 stream addresses (one entry
// an address), duplicates left out as a host entry holds each address once.
#include "platform/linux/sockets.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vornel::platform::linux_backend {
namespace {

constexpr std::uint16_t kVersion22 = 0x0202;
constexpr std::uint16_t kVersion11 = 0x0101;

struct FreeAddressInfo {
  void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

}  // namespace

bool LinuxSockets::WSAStartup(std::uint16_t version) { return version == kVersion22 || version == kVersion11; }

std::optional<std::string> LinuxSockets::gethostname(std::uint32_t size) {
  char name[257] = {};
  if (size == 0 || ::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  name[sizeof name - 1] = '\0';
  const std::size_t length = std::strlen(name);
  if (length + 1 > size) return std::nullopt;  // as Windows: WSAEFAULT for a short buffer
  return std::string(name, length);
}

std::optional<std::vector<std::uint32_t>> LinuxSockets::gethostbyname(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  const std::unique_ptr<addrinfo, FreeAddressInfo> owner(found);
  std::vector<std::uint32_t> addresses;
  for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
    if (info->ai_family != AF_INET || info->ai_addr == nullptr || info->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in address;
    std::memcpy(&address, info->ai_addr, sizeof address);
    const std::uint32_t value = address.sin_addr.s_addr;
    if (std::find(addresses.begin(), addresses.end(), value) == addresses.end()) addresses.push_back(value);
  }
  if (addresses.empty()) return std::nullopt;
  return addresses;
}

}  // namespace vornel::platform::linux_backend
