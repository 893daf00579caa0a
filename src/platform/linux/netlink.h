// Netlink dumps for the Linux backend: one request on a fresh socket of the given protocol,
// the answer received block by block, and a walk over each block's messages with every
// length checked against the bytes received.
#pragma once

#include <linux/netlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {

// Calls `visit(payload, length)` for each message of `type` in one received block. True when
// the block ends the dump (NLMSG_DONE); `failed` is set for an error message or a length that
// does not fit the block.
template <typename Visit>
bool WalkNetlinkMessages(const std::uint8_t* data, std::size_t size, std::uint16_t type, Visit visit, bool& failed) {
  std::size_t offset = 0;
  while (size - offset >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    std::memcpy(&header, data + offset, sizeof header);
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > size - offset) {
      failed = true;
      return false;
    }
    if (header.nlmsg_type == NLMSG_DONE) return true;
    if (header.nlmsg_type == NLMSG_ERROR) {
      failed = true;
      return false;
    }
    if (header.nlmsg_type == type) {
      visit(data + offset + NLMSG_HDRLEN, header.nlmsg_len - std::min<std::size_t>(header.nlmsg_len, NLMSG_HDRLEN));
    }
    const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
    if (step > size - offset) break;
    offset += step;
  }
  return false;
}

// Sends `request` (a request starting with its nlmsghdr; its first `length` bytes, all of it
// by default) on a fresh socket of `protocol` and hands each received block to
// `parse(data, size, failed)`, which answers true when the answer is complete. False when the
// kernel cannot be asked or the request fails.
template <typename Request, typename Parse>
bool NetlinkDump(int protocol, const Request& request, std::size_t receiveBufferSize, Parse parse,
                 std::size_t length = sizeof(Request)) {
  const UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol));
  if (!fd.Valid()) return false;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.Get(), &request, std::min(length, sizeof request), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    return false;
  }
  std::vector<std::uint8_t> buffer(receiveBufferSize);
  for (;;) {
    const ssize_t received = ::recv(fd.Get(), buffer.data(), buffer.size(), 0);
    if (received <= 0) return false;
    bool failed = false;
    if (parse(buffer.data(), static_cast<std::size_t>(received), failed)) return true;
    if (failed) return false;
  }
}

}  // namespace vornel::platform::linux_backend
