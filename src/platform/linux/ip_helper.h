// IP Helper of the Linux backend: the adapter tables from the kernel's link and address
// lists, the TCP tables from socket diagnostics, sized as the Windows calls size them.
#pragma once

#include <vector>

#include "platform/ip_helper.h"
#include "platform/linux/net_links.h"
#include "platform/linux/sock_diag.h"

namespace vornel::platform::linux_backend {

// The answers over given links and sockets, for the backend and its tests.
AdaptersInfoResult AdaptersInfoFrom(const std::vector<NetLink>& links, std::uint32_t bufferSize);
AdaptersAddressesResult AdaptersAddressesFrom(const std::vector<NetLink>& links, std::uint32_t family,
                                              std::uint32_t bufferSize);
TcpTableResult TcpTableFrom(const std::vector<TcpSocket>& sockets, std::uint32_t bufferSize, bool sorted, bool owner,
                            std::uint32_t ownPid, const std::set<std::uint64_t>& ownInodes);

class LinuxIpHelper : public IpHelper {
 public:
  AdaptersInfoResult GetAdaptersInfo(std::uint32_t bufferSize) override;
  bool HasGetAdaptersAddresses() override { return true; }
  AdaptersAddressesResult GetAdaptersAddresses(std::uint32_t family, std::uint32_t flags,
                                               std::uint32_t bufferSize) override;
  TcpTableResult GetTcpTable(std::uint32_t bufferSize, bool sorted) override;
  bool HasGetExtendedTcpTable() override { return true; }
  TcpTableResult GetExtendedTcpTable(std::uint32_t bufferSize, bool sorted) override;
};

}  // namespace vornel::platform::linux_backend
