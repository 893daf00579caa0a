// IP Helper: adapter tables and TCP tables, sized as the Windows calls size them.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

struct AdapterInfoEntry {
  std::string adapterName;             // the interface name, e.g. "{GUID}"
  std::vector<std::uint8_t> address;   // hardware address, at most 8 bytes
  std::uint32_t ipAddress = 0;         // first IPv4 address, network byte order; 0: none
};

struct AdaptersInfoResult {
  std::uint32_t result = kErrorNotSupported;
  std::uint32_t requiredSize = 0;      // meaningful with kErrorBufferOverflow
  std::vector<AdapterInfoEntry> adapters;
};

struct AdapterAddressesEntry {
  std::uint32_t operStatus = 0;        // 1: up
  std::vector<std::uint8_t> address;
};

struct AdaptersAddressesResult {
  std::uint32_t result = kErrorNotSupported;
  std::uint32_t requiredSize = 0;
  std::vector<AdapterAddressesEntry> adapters;
};

struct TcpRow {
  std::uint32_t state = 0;
  std::uint32_t localAddress = 0;   // network byte order, as in the Windows row
  std::uint32_t localPort = 0;      // network byte order in the low 16 bits
  std::uint32_t remoteAddress = 0;
  std::uint32_t remotePort = 0;
  std::uint32_t owningPid = 0;      // extended table only
};

struct TcpTableResult {
  std::uint32_t result = kErrorNotSupported;
  std::uint32_t requiredSize = 0;
  std::vector<TcpRow> rows;
};

class IpHelper {
 public:
  virtual ~IpHelper() = default;
  virtual AdaptersInfoResult GetAdaptersInfo(std::uint32_t bufferSize) = 0;
  // Whether GetAdaptersAddresses is found in the IP Helper library.
  virtual bool HasGetAdaptersAddresses() = 0;
  virtual AdaptersAddressesResult GetAdaptersAddresses(std::uint32_t family, std::uint32_t flags,
                                                       std::uint32_t bufferSize) = 0;
  virtual TcpTableResult GetTcpTable(std::uint32_t bufferSize, bool sorted) = 0;
  virtual bool HasGetExtendedTcpTable() = 0;
  // The owner-PID table of IPv4 connections.
  virtual TcpTableResult GetExtendedTcpTable(std::uint32_t bufferSize, bool sorted) = 0;
};

}  // namespace vornel::platform
