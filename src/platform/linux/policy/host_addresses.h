// The host's own addresses, as Windows resolves the machine's own name: the stand-in for
// gethostbyname answers the IPv4 addresses of the machine's interfaces, never those /etc/hosts
// or a name server would give (Debian's "127.0.1.1 NAME", an address no adapter carries).
//
// The rules:
// - Only the machine's own host name is resolved (its letters compared without their ASCII
//   case, as Windows compares names); any other name resolves to nothing, so no name query
//   ever leaves the machine.
// - The addresses are those of the interfaces that are up and running, in interface-index
//   order and, on each interface, in the kernel's order; the loopback interface's come last,
//   so that the first address is an adapter's wherever an adapter has one.
// - Each address is given once, as a host entry holds it. No address at all resolves to
//   nothing, as a failed lookup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/net_links.h"

namespace vornel::platform::linux_backend::policy {

bool NamesThisHost(const std::string& name, const std::string& hostName);

// Network byte order, as the host entry carries them.
std::vector<std::uint32_t> OwnHostAddresses(const std::vector<NetLink>& links);

}  // namespace vornel::platform::linux_backend::policy
