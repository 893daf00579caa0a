// The IPv4 TCP sockets of the caller's network namespace as Windows TCP rows: a netlink
// socket-diagnostics dump (all states), or /proc/net/tcp where that is missing; the owning
// process is known for this process's own sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ip_helper.h"

namespace vornel::platform::linux_backend {

struct TcpSocket {
  TcpRow row;               // owningPid still 0
  std::uint64_t inode = 0;
};

// Every IPv4 TCP socket; nullopt when neither source can be read.
std::optional<std::vector<TcpSocket>> ReadTcpSockets();

// The parsers behind it. ParseSockDiagDump appends the sockets of one received block and
// returns true at the dump's end; ParseProcNetTcp reads the text of /proc/net/tcp.
bool ParseSockDiagDump(const std::uint8_t* data, std::size_t size, std::vector<TcpSocket>& sockets, bool& failed);
std::vector<TcpSocket> ParseProcNetTcp(const std::string& text);

// The Windows row state (MIB_TCP_STATE) of a Linux TCP state; 0 for an unknown one.
std::uint32_t WindowsTcpState(std::uint8_t linuxState);

// Sorts rows as Windows sorts the table when asked: local address, local port, remote address,
// remote port, each compared as a number in network byte order.
void SortTcpRows(std::vector<TcpRow>& rows);

// The socket inodes this process holds (its descriptors in /proc/self/fd).
std::set<std::uint64_t> OwnSocketInodes();

}  // namespace vornel::platform::linux_backend
