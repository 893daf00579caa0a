// The local IP address: the WMI snapshot's address of the connected physical adapter, else
// one of the addresses the host name resolves to: the first when the machine has exactly one
// ordinary adapter, else the local end of the process's own TCP traffic, else the best by
// the prefix ranking.
#include "collector/hardware_collector.h"
#include "net/network_identity.h"
#include "platform/scoped.h"
#include "wmi/wmi_getters.h"

namespace vornel {
namespace {

constexpr std::uint16_t kSocketsVersion22 = 0x0202;
constexpr std::uint32_t kHostNameSize = 256;

}  // namespace

int CHardwareCollector::GetLocalIp(std::string& text) {
  if (WmiGetIpAddress(text) == 0) return 1;
  const std::int32_t ordinaryAdapters = CountMatchingAdapters(kLibraryAdapterFlags);

  // The socket library stays started for the host-name lookups and is given back on every
  // path, found or not.
  const ScopedSocketStartup sockets(kSocketsVersion22);
  if (!sockets) return 0;
  auto& socketLibrary = platform::Current().sockets;
  const auto hostName = socketLibrary.gethostname(kHostNameSize);
  if (!hostName) return 0;
  const auto hostAddresses = socketLibrary.gethostbyname(*hostName);
  if (!hostAddresses) return 0;
  std::vector<std::string> addresses;
  for (const std::uint32_t address : *hostAddresses) addresses.push_back(DottedAddress(address));

  if (ordinaryAdapters == 1 && !addresses.empty()) {
    text = addresses.front();
    return 1;
  }
  std::string peer;
  if (FindOwnTcpPeer(peer) && !peer.empty()) {
    const std::string local = FindLocalAddressToPeer(peer);
    if (!local.empty()) {
      text = local;
      return 1;
    }
  }
  RankAddresses(addresses, text);
  return text.empty() ? 0 : 1;
}

}  // namespace vornel
