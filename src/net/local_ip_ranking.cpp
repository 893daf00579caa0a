// The local IP's rules: an IPv4 address in dotted decimal, and the ranking of the host's
// addresses by their leading groups. Nothing here reaches the platform.
#include <string>

#include "net/network_identity.h"

namespace vornel {
namespace {

constexpr const char* kRankedPrefixes[] = {"202", "172", "168", "192", "127"};

bool BeginsWith(const std::string& text, const char* prefix) { return text.compare(0, 3, prefix) == 0; }

}  // namespace

std::string DottedAddress(std::uint32_t networkOrder) {
  // The bytes in memory order: the low byte of the value is the first group.
  return std::to_string(networkOrder & 0xFF) + "." + std::to_string((networkOrder >> 8) & 0xFF) + "." +
         std::to_string((networkOrder >> 16) & 0xFF) + "." + std::to_string(networkOrder >> 24);
}

void RankAddresses(const std::vector<std::string>& addresses, std::string& text) {
  for (const std::string& address : addresses) {
    for (const char* prefix : kRankedPrefixes) {
      if (BeginsWith(text, prefix)) break;
      if (BeginsWith(address, prefix)) {
        text = address;
        break;
      }
    }
  }
}

}  // namespace vornel
