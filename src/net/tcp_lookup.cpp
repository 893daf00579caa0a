// The two TCP-table lookups of the local IP and the MAC_TCP choice: the remote end of the
// process's own first TCP row, and the local end of the sorted table's first row towards a
// given remote address.
#include "net/network_identity.h"
#include "platform/scoped.h"

namespace vornel {
namespace {

constexpr std::uint16_t kSocketsVersion11 = 0x0101;

}  // namespace

bool FindOwnTcpPeer(std::string& text) {
  // Started as the lookup has always started it, and given back on every way out.
  const ScopedSocketStartup sockets(kSocketsVersion11);
  auto& platform = platform::Current();
  if (!platform.ipHelper.HasGetExtendedTcpTable()) return false;
  const platform::TcpTableResult sizing = platform.ipHelper.GetExtendedTcpTable(0, false);
  const platform::TcpTableResult table = platform.ipHelper.GetExtendedTcpTable(sizing.requiredSize, false);
  if (table.result != platform::kErrorSuccess) return false;
  const std::uint32_t ownId = platform.kernel.GetCurrentProcessId();
  for (const platform::TcpRow& row : table.rows) {
    if (row.owningPid == ownId) {
      text = DottedAddress(row.remoteAddress);
      return true;
    }
  }
  return false;
}

std::string FindLocalAddressToPeer(const std::string& peer) {
  auto& ipHelper = platform::Current().ipHelper;
  const platform::TcpTableResult sizing = ipHelper.GetTcpTable(0, true);
  if (sizing.result != platform::kErrorInsufficientBuffer) return std::string();
  const platform::TcpTableResult table = ipHelper.GetTcpTable(sizing.requiredSize, true);
  if (table.result != platform::kErrorSuccess) return std::string();
  for (const platform::TcpRow& row : table.rows) {
    if (DottedAddress(row.remoteAddress) == peer) return DottedAddress(row.localAddress);
  }
  return std::string();
}

}  // namespace vornel
