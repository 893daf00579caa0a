// Fuzz target: the Linux backend's readers of kernel answers about the network, fed bytes as a
// hostile or broken kernel or /proc might give them: a netlink link dump, an address dump, a
// socket-diagnostics dump and the text of /proc/net/tcp. None may read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/net_links.h"
#include "platform/linux/sock_diag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornel::platform::linux_backend;
  std::vector<NetLink> links;
  ParseLinkDump(data, size, links);
  ParseAddressDump(data, size, links);
  std::vector<TcpSocket> sockets;
  bool failed = false;
  ParseSockDiagDump(data, size, sockets, failed);
  ParseProcNetTcp(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
