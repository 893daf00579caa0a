// The link and IPv4 address dumps of the caller's network namespace over a netlink route
// socket (RTM_GETLINK, RTM_GETADDR), and the request for one link by name, parsed with every
// length checked.
#include "platform/linux/net_links.h"

#include <net/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/linux/file_tree.h"
#include "platform/linux/netlink.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr std::size_t kReceiveBufferSize = 32 * 1024;
constexpr std::size_t kMaxLinkAddress = 32;

// Calls `visit(type, payload, length)` for each route attribute in [data, data + size).
template <typename Visit>
void WalkAttributes(const std::uint8_t* data, std::size_t size, Visit visit) {
  std::size_t offset = 0;
  while (size - offset >= sizeof(rtattr)) {
    rtattr attribute;
    std::memcpy(&attribute, data + offset, sizeof attribute);
    if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > size - offset) return;
    visit(attribute.rta_type, data + offset + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
    const std::size_t step = RTA_ALIGN(attribute.rta_len);
    if (step > size - offset) return;
    offset += step;
  }
}

// One dump request on a fresh route socket; `parse` takes each received block and says
// when the dump ended. False when the kernel cannot be asked or answers with an error.
template <typename Parse>
bool Dump(std::uint16_t requestType, std::uint8_t family, Parse parse) {
  struct {
    nlmsghdr header;
    rtgenmsg message;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
  request.header.nlmsg_type = requestType;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.message.rtgen_family = family;
  return NetlinkDump(NETLINK_ROUTE, request, kReceiveBufferSize, parse);
}

NetLink* LinkOfIndex(std::vector<NetLink>& links, int index) {
  for (NetLink& link : links) {
    if (link.index == index) return &link;
  }
  return nullptr;
}

bool ParseLinks(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links, bool& failed) {
  return WalkNetlinkMessages(data, size, RTM_NEWLINK, [&](const std::uint8_t* payload, std::size_t length) {
    if (length < sizeof(ifinfomsg)) return;
    ifinfomsg info;
    std::memcpy(&info, payload, sizeof info);
    NetLink link;
    link.index = info.ifi_index;
    link.flags = info.ifi_flags;
    link.type = info.ifi_type;
    WalkAttributes(payload + NLMSG_ALIGN(sizeof info), length - std::min(length, NLMSG_ALIGN(sizeof info)),
                   [&](unsigned short type, const std::uint8_t* value, std::size_t valueLength) {
                     if (type == IFLA_IFNAME) {
                       const auto* text = reinterpret_cast<const char*>(value);
                       link.name.assign(text, strnlen(text, std::min<std::size_t>(valueLength, IFNAMSIZ)));
                     } else if (type == IFLA_ADDRESS) {
                       link.address.assign(value, value + std::min(valueLength, kMaxLinkAddress));
                     } else if (type == IFLA_OPERSTATE && valueLength >= 1) {
                       link.operState = value[0];
                     }
                   });
    if (!link.name.empty()) links.push_back(std::move(link));
  }, failed);
}

// The link dump's request: every link, without the statistics (which the answers never read
// and which are most of what the kernel gathers for each link; a kernel that does not know
// the filter sends them and they are skipped).
struct LinkDumpRequest {
  nlmsghdr header;
  ifinfomsg info;
  rtattr maskAttribute;
  std::uint32_t mask;
};

bool DumpLinks(std::vector<NetLink>& links) {
  LinkDumpRequest request{};
  static_assert(sizeof request == NLMSG_LENGTH(sizeof(ifinfomsg)) + RTA_LENGTH(sizeof(std::uint32_t)));
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.info.ifi_family = AF_UNSPEC;
  request.maskAttribute.rta_type = IFLA_EXT_MASK;
  request.maskAttribute.rta_len = RTA_LENGTH(sizeof(std::uint32_t));
  request.mask = RTEXT_FILTER_SKIP_STATS;
  return NetlinkDump(NETLINK_ROUTE, request, kReceiveBufferSize,
                     [&](const std::uint8_t* data, std::size_t size, bool& failed) {
                       return ParseLinks(data, size, links, failed);
                     });
}

bool ParseAddresses(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links, bool& failed) {
  return WalkNetlinkMessages(data, size, RTM_NEWADDR, [&](const std::uint8_t* payload, std::size_t length) {
    if (length < sizeof(ifaddrmsg)) return;
    ifaddrmsg info;
    std::memcpy(&info, payload, sizeof info);
    if (info.ifa_family != AF_INET) return;
    NetLink* link = LinkOfIndex(links, static_cast<int>(info.ifa_index));
    if (link == nullptr) return;
    std::optional<std::uint32_t> local, address;
    WalkAttributes(payload + NLMSG_ALIGN(sizeof info), length - std::min(length, NLMSG_ALIGN(sizeof info)),
                   [&](unsigned short type, const std::uint8_t* value, std::size_t valueLength) {
                     if (valueLength != 4) return;
                     std::uint32_t v;
                     std::memcpy(&v, value, 4);
                     if (type == IFA_LOCAL) local = v;
                     if (type == IFA_ADDRESS) address = v;
                   });
    // A point-to-point link names its peer in IFA_ADDRESS; its own address is IFA_LOCAL.
    if (local) {
      link->ipv4.push_back(*local);
    } else if (address) {
      link->ipv4.push_back(*address);
    }
  }, failed);
}

// The last adapter table's links on this thread, and when they were read.
struct TableLinks {
  std::vector<NetLink> links;
  std::size_t next = 0;  // the first link not handed out yet
  std::chrono::steady_clock::time_point at{};
};
thread_local TableLinks t_tableLinks;
constexpr std::chrono::milliseconds kTableLinksFor{100};

}  // namespace

bool ParseLinkDump(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links) {
  bool failed = false;
  return ParseLinks(data, size, links, failed);
}

bool ParseAddressDump(const std::uint8_t* data, std::size_t size, std::vector<NetLink>& links) {
  bool failed = false;
  return ParseAddresses(data, size, links, failed);
}

std::optional<std::vector<NetLink>> ReadNetLinks() {
  std::vector<NetLink> links;
  if (!DumpLinks(links)) return std::nullopt;
  std::sort(links.begin(), links.end(), [](const NetLink& a, const NetLink& b) { return a.index < b.index; });
  return links;
}

bool ReadNetLinkAddresses(std::vector<NetLink>& links) {
  return Dump(RTM_GETADDR, AF_INET, [&](const std::uint8_t* data, std::size_t size, bool& failed) {
    return ParseAddresses(data, size, links, failed);
  });
}

std::optional<std::vector<NetLink>> ReadNetLinksWithAddresses() {
  auto links = ReadNetLinks();
  if (links) ReadNetLinkAddresses(*links);
  return links;
}

std::optional<NetLink> ReadNetLink(const std::string& name) {
  if (!IsPlausibleInterfaceName(name)) return std::nullopt;
  struct {
    nlmsghdr header;
    ifinfomsg info;
    rtattr maskAttribute;
    std::uint32_t mask;
    rtattr nameAttribute;
    char name[RTA_ALIGN(IFNAMSIZ)];
  } request{};
  static_assert(sizeof request == NLMSG_LENGTH(sizeof(ifinfomsg)) + RTA_LENGTH(sizeof(std::uint32_t)) +
                                      RTA_LENGTH(RTA_ALIGN(IFNAMSIZ)));
  request.info.ifi_family = AF_UNSPEC;
  request.maskAttribute.rta_type = IFLA_EXT_MASK;
  request.maskAttribute.rta_len = RTA_LENGTH(sizeof(std::uint32_t));
  request.mask = RTEXT_FILTER_SKIP_STATS;
  std::memcpy(request.name, name.data(), name.size());
  request.nameAttribute.rta_type = IFLA_IFNAME;
  request.nameAttribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(name.size() + 1));
  request.header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(sizeof(ifinfomsg)) +
                                                        RTA_LENGTH(sizeof(std::uint32_t)) +
                                                        RTA_ALIGN(request.nameAttribute.rta_len));
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  std::vector<NetLink> links;
  // The answer is one RTM_NEWLINK message, or an error for a name the namespace does not have.
  const bool answered = NetlinkDump(
      NETLINK_ROUTE, request, kReceiveBufferSize,
      [&](const std::uint8_t* data, std::size_t size, bool& failed) {
        return ParseLinks(data, size, links, failed) || !links.empty();
      },
      request.header.nlmsg_len);
  if (!answered || links.size() != 1 || links.front().name != name) return std::nullopt;
  return std::move(links.front());
}

void RememberTableLinks(const std::vector<NetLink>& links) {
  t_tableLinks.links.clear();
  t_tableLinks.next = 0;
  for (const NetLink& link : links) {
    if (IsLoopback(link)) continue;  // no adapter of the table, so no key is opened for it
    t_tableLinks.links.push_back(link);
    t_tableLinks.links.back().ipv4.clear();
  }
  t_tableLinks.at = std::chrono::steady_clock::now();
}

std::optional<NetLink> FindLink(const std::string& name) {
  // Each adapter's key is opened once after the table, in table order: its link is handed out
  // once (looked for from the next one not handed out yet), and the list is given up when the
  // last one is, or when it is no longer fresh.
  std::vector<NetLink>& links = t_tableLinks.links;
  std::size_t& next = t_tableLinks.next;
  std::optional<NetLink> found;
  if (std::chrono::steady_clock::now() - t_tableLinks.at < kTableLinksFor) {
    for (std::size_t step = 0; step < links.size() && !found; ++step) {
      NetLink& link = links[(next + step) % links.size()];
      if (link.name.empty() || link.name != name) continue;
      found = std::move(link);
      link.name.clear();  // handed out
    }
    while (next < links.size() && links[next].name.empty()) ++next;
  } else {
    next = links.size();
  }
  if (next >= links.size()) {
    std::vector<NetLink>().swap(links);
    next = 0;
  }
  return found ? found : ReadNetLink(name);
}

bool IsLoopback(const NetLink& link) { return link.type == ARPHRD_LOOPBACK || (link.flags & IFF_LOOPBACK) != 0; }

bool IsUpAndRunning(const NetLink& link) { return (link.flags & IFF_UP) != 0 && (link.flags & IFF_RUNNING) != 0; }

bool IsPlausibleInterfaceName(const std::string& name) {
  if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || c == ':' || c == '\\' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
        c == '\f' || c == '\0') {
      return false;
    }
  }
  return true;
}

}  // namespace vornel::platform::linux_backend
