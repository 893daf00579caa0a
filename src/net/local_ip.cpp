// The local IP address: the WMI snapshot's address of the connected physical adapter, else
// one of the addresses the host name resolves to: the first when the machine has exactly one
// ordinary adapter, else the local end of the process's own TCP traffic, else the best by
// the prefix ranking.
#include "collector/hardware_collector.h"
#include "collector/source_note.h"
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
  auto& socketLibrary = platform::Current().sockets;
  const auto hostName = sockets ? socketLibrary.gethostname(kHostNameSize) : std::nullopt;
  const auto hostAddresses = hostName ? socketLibrary.gethostbyname(*hostName) : std::nullopt;
  if (!NoteSource("host name and addresses", hostAddresses.has_value())) return 0;
  std::vector<std::string> addresses;
  for (const std::uint32_t address : *hostAddresses) addresses.push_back(DottedAddress(address));

  if (ordinaryAdapters == 1 && NoteSource("first host address (one adapter)", !addresses.empty())) {
    text = addresses.front();
    return 1;
  }
  std::string peer, local;
  if (FindOwnTcpPeer(peer) && !peer.empty()) local = FindLocalAddressToPeer(peer);
  if (NoteSource("own TCP connection", !local.empty())) {
    text = local;
    return 1;
  }
  RankAddresses(addresses, text);
  return NoteSource("ranked host addresses", !text.empty()) ? 1 : 0;
}

}  // namespace vornel
