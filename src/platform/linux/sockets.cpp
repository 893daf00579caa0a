// Host name and addresses: gethostname, and for the machine's own name the IPv4 addresses of
// its interfaces from the kernel's link and address lists; neither /etc/hosts nor a name
// server is asked, for this name or any other.
#include "platform/linux/sockets.h"
#include "platform/linux/backend.h"

#include <unistd.h>

#include <cstring>

#include "platform/linux/policy/host_addresses.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr std::uint16_t kVersion22 = 0x0202;
constexpr std::uint16_t kVersion11 = 0x0101;
constexpr std::size_t kHostNameMax = 256;

std::optional<std::string> KernelHostName() {
  char name[kHostNameMax + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  name[sizeof name - 1] = '\0';
  return std::string(name, std::strlen(name));
}

}  // namespace

bool LinuxSockets::WSAStartup(std::uint16_t version) { return version == kVersion22 || version == kVersion11; }

std::optional<std::string> LinuxSockets::gethostname(std::uint32_t size) {
  auto name = size == 0 ? std::nullopt : KernelHostName();
  if (!name || name->size() + 1 > size) return std::nullopt;  // as Windows: WSAEFAULT for a short buffer
  return name;
}

std::optional<std::vector<std::uint32_t>> LinuxSockets::gethostbyname(const std::string& name) {
  const auto hostName = KernelHostName();
  if (!hostName || !policy::NamesThisHost(name, *hostName)) return std::nullopt;
  const auto links = m_links ? m_links() : std::nullopt;
  if (!links) return std::nullopt;
  std::vector<std::uint32_t> addresses = policy::OwnHostAddresses(*links);
  if (addresses.empty()) return std::nullopt;
  return addresses;
}

Sockets& SocketsArea() {
  static LinuxSockets sockets;
  return sockets;
}

}  // namespace vornel::platform::linux_backend
