// IP Helper answers on Linux. Both adapter tables count 640 bytes an adapter (the size of a
// Windows IP_ADAPTER_INFO entry): a smaller buffer gets ERROR_BUFFER_OVERFLOW with the size
// needed, no adapter ERROR_NO_DATA. The TCP tables count 4 bytes and 20 (24 with the owning
// process) a row, at least one row's worth, and answer ERROR_INSUFFICIENT_BUFFER below that.
#include "platform/linux/ip_helper.h"
#include "platform/linux/backend.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <optional>

#include "platform/linux/policy/adapters.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr std::uint32_t kAdapterEntrySize = 640;
constexpr std::size_t kAdapterAddressBytes = 8;
constexpr std::uint32_t kAfUnspec = 0;
constexpr std::uint32_t kAfInet = 2;
constexpr std::uint32_t kOperUp = 1;
constexpr std::uint32_t kOperDown = 2;
constexpr std::uint32_t kTcpRowSize = 20;
constexpr std::uint32_t kOwnerTcpRowSize = 24;

// The Windows answer for `count` entries of `entrySize` bytes in a buffer of `bufferSize`.
std::uint32_t SizedResult(std::uint64_t needed, std::uint32_t bufferSize, std::uint32_t& requiredSize) {
  if (needed > 0xFFFFFFFFu) return kErrorNotSupported;
  if (bufferSize < needed) {
    requiredSize = static_cast<std::uint32_t>(needed);
    return kErrorBufferOverflow;
  }
  return kErrorSuccess;
}

std::vector<std::uint8_t> HardwareAddress(const NetLink& link) {
  const std::size_t length = std::min(link.address.size(), kAdapterAddressBytes);
  return std::vector<std::uint8_t>(link.address.begin(), link.address.begin() + static_cast<std::ptrdiff_t>(length));
}

// What a call was computed from, held for the call that follows it on the same thread, so
// that the kernel is asked once where the core's calls come in a known sequence: the retry of
// a call that answered "buffer too small" gets the table whose size it was told, and the TCP
// lookups' plain table, which follows the owner table, is made from the owner table's dump.
// Kept for a moment only, and only for the call it is held for: every call gives up what was
// held, used or not, so no table stays in memory past the next call, and a later call reads
// the kernel afresh.
enum HeldFor : unsigned { kForRetry = 1, kForExtendedRetry = 2, kForPlainTable = 4, kForPlainRetry = 8 };

template <typename Source>
class HeldSource {
 public:
  template <typename Read>
  std::optional<Source> Take(unsigned wanted, Read read) {
    const bool fresh = (m_for & wanted) != 0 && std::chrono::steady_clock::now() - m_at < kHoldFor;
    Source held = std::exchange(m_source, Source{});
    m_for = 0;
    if (fresh) return held;
    return read();
  }
  void Hold(Source source, unsigned heldFor) {
    m_source = std::move(source);
    m_at = std::chrono::steady_clock::now();
    m_for = heldFor;
  }

 private:
  static constexpr std::chrono::milliseconds kHoldFor{100};
  Source m_source{};
  std::chrono::steady_clock::time_point m_at{};
  unsigned m_for = 0;
};

thread_local HeldSource<std::vector<NetLink>> t_adaptersInfoLinks;
thread_local HeldSource<std::vector<NetLink>> t_adaptersAddressesLinks;
// One holder for both TCP tables: the owner table's sizing call, its retry, then the plain
// table's sizing call and its retry share one socket-diagnostics dump.
thread_local HeldSource<std::vector<TcpSocket>> t_tcpSockets;

}  // namespace

AdaptersInfoResult AdaptersInfoFrom(const std::vector<NetLink>& links, std::uint32_t bufferSize) {
  AdaptersInfoResult result;
  std::vector<AdapterInfoEntry> adapters;
  for (const NetLink& link : links) {
    if (!policy::IsAdapter(link)) continue;
    AdapterInfoEntry entry;
    entry.adapterName = link.name;
    entry.address = HardwareAddress(link);
    entry.ipAddress = link.ipv4.empty() ? 0 : link.ipv4.front();
    adapters.push_back(std::move(entry));
  }
  if (adapters.empty()) {
    result.result = kErrorNoData;
    return result;
  }
  result.result = SizedResult(static_cast<std::uint64_t>(adapters.size()) * kAdapterEntrySize, bufferSize, result.requiredSize);
  if (result.result == kErrorSuccess) result.adapters = std::move(adapters);
  return result;
}

AdaptersAddressesResult AdaptersAddressesFrom(const std::vector<NetLink>& links, std::uint32_t family,
                                              std::uint32_t bufferSize) {
  AdaptersAddressesResult result;
  std::vector<AdapterAddressesEntry> adapters;
  if (family == kAfInet || family == kAfUnspec) {
    for (const NetLink& link : links) {
      if (link.ipv4.empty()) continue;
      AdapterAddressesEntry entry;
      entry.operStatus = IsUpAndRunning(link) ? kOperUp : kOperDown;
      entry.address = HardwareAddress(link);
      adapters.push_back(std::move(entry));
    }
  }
  if (adapters.empty()) {
    result.result = kErrorNoData;
    return result;
  }
  result.result = SizedResult(static_cast<std::uint64_t>(adapters.size()) * kAdapterEntrySize, bufferSize, result.requiredSize);
  if (result.result == kErrorSuccess) result.adapters = std::move(adapters);
  return result;
}

TcpTableResult TcpTableFrom(const std::vector<TcpSocket>& sockets, std::uint32_t bufferSize, bool sorted, bool owner,
                            std::uint32_t ownPid, const std::set<std::uint64_t>& ownInodes) {
  TcpTableResult result;
  const std::uint64_t rowSize = owner ? kOwnerTcpRowSize : kTcpRowSize;
  const std::uint64_t needed = 4 + rowSize * std::max<std::size_t>(sockets.size(), 1);
  if (needed > 0xFFFFFFFFu) return result;
  if (bufferSize < needed) {
    result.result = kErrorInsufficientBuffer;
    result.requiredSize = static_cast<std::uint32_t>(needed);
    return result;
  }
  result.result = kErrorSuccess;
  for (const TcpSocket& socket : sockets) {
    TcpRow row = socket.row;
    row.owningPid = owner && socket.inode != 0 && ownInodes.count(socket.inode) != 0 ? ownPid : 0;
    result.rows.push_back(row);
  }
  if (sorted) SortTcpRows(result.rows);
  return result;
}

AdaptersInfoResult LinuxIpHelper::GetAdaptersInfo(std::uint32_t bufferSize) {
  auto links = t_adaptersInfoLinks.Take(kForRetry, ReadNetLinksWithAddresses);
  if (!links) return AdaptersInfoResult{};
  AdaptersInfoResult result = AdaptersInfoFrom(*links, bufferSize);
  if (result.result == kErrorBufferOverflow) t_adaptersInfoLinks.Hold(std::move(*links), kForRetry);
  if (result.result == kErrorSuccess) RememberTableLinks(*links);
  return result;
}

AdaptersAddressesResult LinuxIpHelper::GetAdaptersAddresses(std::uint32_t family, std::uint32_t /*flags*/,
                                                            std::uint32_t bufferSize) {
  auto links = t_adaptersAddressesLinks.Take(kForRetry, ReadNetLinksWithAddresses);
  if (!links) return AdaptersAddressesResult{};
  AdaptersAddressesResult result = AdaptersAddressesFrom(*links, family, bufferSize);
  if (result.result == kErrorBufferOverflow) t_adaptersAddressesLinks.Hold(std::move(*links), kForRetry);
  return result;
}

TcpTableResult LinuxIpHelper::GetTcpTable(std::uint32_t bufferSize, bool sorted) {
  auto sockets = t_tcpSockets.Take(kForPlainTable | kForPlainRetry, ReadTcpSockets);
  if (!sockets) return TcpTableResult{};
  TcpTableResult result = TcpTableFrom(*sockets, bufferSize, sorted, false, 0, {});
  if (result.result == kErrorInsufficientBuffer) t_tcpSockets.Hold(std::move(*sockets), kForPlainRetry);
  return result;
}

TcpTableResult LinuxIpHelper::GetExtendedTcpTable(std::uint32_t bufferSize, bool sorted) {
  auto sockets = t_tcpSockets.Take(kForExtendedRetry, ReadTcpSockets);
  if (!sockets) return TcpTableResult{};
  // The process's own descriptors are looked at only when the table is handed out.
  const std::uint64_t needed = 4 + static_cast<std::uint64_t>(kOwnerTcpRowSize) * std::max<std::size_t>(sockets->size(), 1);
  const std::set<std::uint64_t> own = bufferSize >= needed ? OwnSocketInodes() : std::set<std::uint64_t>{};
  TcpTableResult result = TcpTableFrom(*sockets, bufferSize, sorted, true, static_cast<std::uint32_t>(::getpid()), own);
  if (result.result == kErrorInsufficientBuffer) {
    t_tcpSockets.Hold(std::move(*sockets), kForExtendedRetry);
  } else if (result.result == kErrorSuccess) {
    t_tcpSockets.Hold(std::move(*sockets), kForPlainTable);
  }
  return result;
}

IpHelper& IpHelperArea() {
  static LinuxIpHelper ipHelper;
  return ipHelper;
}

}  // namespace vornel::platform::linux_backend
