// Windows Sockets: WSAStartup and WSACleanup as asked, gethostname into a buffer of the size
// asked, and the IPv4 addresses of gethostbyname's host entry (at most 64, each 4 bytes; an
// entry of another family or length gives none).
#include "platform/win32/backend.h"

#include <winsock2.h>

#include <cstring>
#include <vector>

namespace vornel::platform::win32_backend {
namespace {

constexpr std::size_t kMaxHostAddresses = 64;

class SocketCalls final : public Sockets {
 public:
  bool WSAStartup(std::uint16_t version) override {
    WSADATA data;
    return ::WSAStartup(version, &data) == 0;
  }

  void WSACleanup() override { ::WSACleanup(); }

  std::optional<std::string> gethostname(std::uint32_t size) override {
    if (size == 0 || size > 0x10000) return std::nullopt;
    std::vector<char> name(size + 1, '\0');
    if (::gethostname(name.data(), static_cast<int>(size)) != 0) return std::nullopt;
    return std::string(name.data(), strnlen(name.data(), size));
  }

  std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) override {
    if (name.find('\0') != std::string::npos) return std::nullopt;
    const hostent* entry = ::gethostbyname(name.c_str());
    if (entry == nullptr) return std::nullopt;
    std::vector<std::uint32_t> addresses;
    if (entry->h_addrtype != AF_INET || entry->h_length != 4 || entry->h_addr_list == nullptr) return addresses;
    for (std::size_t i = 0; i < kMaxHostAddresses && entry->h_addr_list[i] != nullptr; ++i) {
      std::uint32_t address;
      std::memcpy(&address, entry->h_addr_list[i], sizeof address);
      addresses.push_back(address);
    }
    return addresses;
  }
};

}  // namespace

Sockets& SocketsArea() {
  static SocketCalls sockets;
  return sockets;
}

}  // namespace vornel::platform::win32_backend
