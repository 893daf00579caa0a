// The own-address rules of host_addresses.h over the links' facts.
#include "platform/linux/policy/host_addresses.h"

#include <algorithm>

#include "platform/linux/ascii_case.h"

namespace vornel::platform::linux_backend::policy {
namespace {

// Tells whether a name is this machine's own and builds its address list. OwnHostAddresses
// collects pointers to the running links, sorts them, then appends their addresses through
// AppendOnce, whose search keeps the first occurrence of a repeated address and so preserves the
// sorted order.
void AppendOnce(std::vector<std::uint32_t>& addresses, const std::vector<std::uint32_t>& more) {
  for (const std::uint32_t address : more) {
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  }
}

}  // namespace

bool NamesThisHost(const std::string& name, const std::string& hostName) {
  // An empty name is refused even when hostName is empty too.
  return !name.empty() && SameNameIgnoringCase(name, hostName);
}

std::vector<std::uint32_t> OwnHostAddresses(const std::vector<NetLink>& links) {
  std::vector<const NetLink*> ordered;
  for (const NetLink& link : links) {
    if (IsUpAndRunning(link)) ordered.push_back(&link);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const NetLink* a, const NetLink* b) {
    const bool aLoopback = IsLoopback(*a), bLoopback = IsLoopback(*b);
    // If just one link is loopback, the other goes first: loopback at index 1 lands behind an
    // adapter at index 2.
    return aLoopback != bLoopback ? bLoopback : a->index < b->index;
  });
  std::vector<std::uint32_t> addresses;
  for (const NetLink* link : ordered) AppendOnce(addresses, link->ipv4);
  return addresses;
}

}  // namespace vornel::platform::linux_backend::policy
