// IPv4 TCP sockets from a NETLINK_SOCK_DIAG dump (one request, every state), with
// /proc/net/tcp as the fallback; rows carry addresses and ports in network byte order as the
// Windows rows do.
#include "platform/linux/sock_diag.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/netlink.h"

namespace vornel::platform::linux_backend {
namespace {

// Collects TCP sockets through either of two parsers that fill the same TcpSocket. ReadTcpSockets
// tries the netlink dump first and parses the proc text when that fails. Both parsers translate
// the kernel's state number with WindowsTcpState and leave addresses and ports in network order,
// which SortTcpRows converts for comparison without changing the rows. OwnSocketInodes works
// independently: its set can be matched against TcpSocket::inode to find the rows this process
// owns.
constexpr std::size_t kReceiveBufferSize = 64 * 1024;
constexpr std::size_t kProcNetTcpLimit = 64 * 1024 * 1024;

bool DumpSockDiag(std::vector<TcpSocket>& sockets) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  return NetlinkDump(NETLINK_SOCK_DIAG, message, kReceiveBufferSize,
                     [&](const std::uint8_t* data, std::size_t size, bool& failed) {
                       // Each received block appends to the same vector, so a dump that fails
                       // midway can leave rows behind in it.
                       return ParseSockDiagDump(data, size, sockets, failed);
                     });
}

// A hexadecimal field of /proc/net/tcp; false when it holds anything else.
bool Hex(const std::string& text, std::uint64_t& value) {
  // Sixteen hex digits fill 64 bits exactly; a longer field would overflow value.
  if (text.empty() || text.size() > 16) return false;
  value = 0;
  for (const char c : text) {
    const int digit = AsciiHexDigitValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return true;
}

// "0100007F:1F90": the address as the kernel prints its 32-bit word, the port as a number.
bool Endpoint(const std::string& text, std::uint32_t& address, std::uint32_t& port) {
  const std::size_t colon = text.find(':');
  // An IPv4 address is exactly eight digits, so the longer IPv6 form is refused here.
  if (colon != 8) return false;
  std::uint64_t a, p;
  if (!Hex(text.substr(0, 8), a) || !Hex(text.substr(9), p) || p > 0xFFFF) return false;
  // The address was printed from its word in memory, so parsing restores that word: 0100007F
  // becomes 0x0100007F, whose little-endian bytes are 127.0.0.1. The port was printed as a plain
  // number, 1F90 for 8080, and must still be swapped to network order.
  address = static_cast<std::uint32_t>(a);
  port = htons(static_cast<std::uint16_t>(p));
  return true;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

// Both half-open states, 3 and 12, map to the same Windows state 4, so the mapping cannot be
// reversed.
std::uint32_t WindowsTcpState(std::uint8_t linuxState) {
  switch (linuxState) {
    case 1: return 5;    // ESTABLISHED
    case 2: return 3;    // SYN_SENT
    case 3: return 4;    // SYN_RECV
    case 4: return 6;    // FIN_WAIT1
    case 5: return 7;    // FIN_WAIT2
    case 6: return 11;   // TIME_WAIT
    case 7: return 1;    // CLOSE
    case 8: return 8;    // CLOSE_WAIT
    case 9: return 10;   // LAST_ACK
    case 10: return 2;   // LISTEN
    case 11: return 9;   // CLOSING
    case 12: return 4;   // NEW_SYN_RECV
    default: return 0;
  }
}

bool ParseSockDiagDump(const std::uint8_t* data, std::size_t size, std::vector<TcpSocket>& sockets, bool& failed) {
  return WalkNetlinkMessages(data, size, SOCK_DIAG_BY_FAMILY, [&](const std::uint8_t* payload, std::size_t length) {
    // Returning leaves just this callback; a short or non-IPv4 message is skipped and the walk
    // goes on.
    if (length < sizeof(inet_diag_msg)) return;
    inet_diag_msg diag;
    // Copied out because the payload pointer need not be aligned for the struct.
    std::memcpy(&diag, payload, sizeof diag);
    if (diag.idiag_family != AF_INET) return;
    TcpSocket socket;
    socket.row.state = WindowsTcpState(diag.idiag_state);
    // The address arrays have room for IPv6; an IPv4 address occupies the first word.
    socket.row.localAddress = diag.id.idiag_src[0];
    socket.row.localPort = diag.id.idiag_sport;
    socket.row.remoteAddress = diag.id.idiag_dst[0];
    socket.row.remotePort = diag.id.idiag_dport;
    socket.inode = diag.idiag_inode;
    sockets.push_back(socket);
  }, failed);
}

std::vector<TcpSocket> ParseProcNetTcp(const std::string& text) {
  std::vector<TcpSocket> sockets;
  std::size_t start = text.find('\n');  // the heading line
  // start stays on the newline before the line to be read, so a text with no newline, or with a
  // heading alone, gives no rows.
  while (start != std::string::npos && start + 1 < text.size()) {
    const std::size_t end = text.find('\n', start + 1);
    const std::vector<std::string> f = Fields(text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    // Advanced before any continue, so a malformed line is passed over instead of being read
    // forever.
    start = end;
    std::uint64_t state, inode;
    TcpSocket socket;
    // Columns counted from 0: 1 is the local endpoint, 2 the remote one, 3 the state in hex and 9
    // the inode in decimal.
    if (f.size() < 10 || !Endpoint(f[1], socket.row.localAddress, socket.row.localPort) ||
        !Endpoint(f[2], socket.row.remoteAddress, socket.row.remotePort) || !Hex(f[3], state) || state > 0xFF) {
      continue;
    }
    socket.row.state = WindowsTcpState(static_cast<std::uint8_t>(state));
    char* stop = nullptr;
    inode = std::strtoull(f[9].c_str(), &stop, 10);
    // An inode with trailing characters becomes 0, but the row is kept.
    socket.inode = (stop != nullptr && *stop == '\0') ? inode : 0;
    sockets.push_back(socket);
  }
  return sockets;
}

void SortTcpRows(std::vector<TcpRow>& rows) {
  auto key = [](const TcpRow& r) {
    return std::make_tuple(ntohl(r.localAddress), ntohs(static_cast<std::uint16_t>(r.localPort)), ntohl(r.remoteAddress),
                           ntohs(static_cast<std::uint16_t>(r.remotePort)));
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const TcpRow& a, const TcpRow& b) { return key(a) < key(b); });
}

std::set<std::uint64_t> OwnSocketInodes() {
  std::set<std::uint64_t> inodes;
  const UniqueDir dir(::opendir("/proc/self/fd"));
  if (dir.Get() == nullptr) return inodes;
  char target[64];
  while (const dirent* entry = ::readdir(dir.Get())) {
    if (entry->d_name[0] == '.') continue;
    // readlinkat writes no terminator; the byte held back leaves room for the one added below.
    const ssize_t length = ::readlinkat(::dirfd(dir.Get()), entry->d_name, target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    if (std::strncmp(target, "socket:[", 8) != 0) continue;
    char* stop = nullptr;
    const std::uint64_t inode = std::strtoull(target + 8, &stop, 10);
    // The closing bracket proves the number was read whole, as in socket:[12345].
    if (stop != nullptr && *stop == ']') inodes.insert(inode);
  }
  return inodes;
}

std::optional<std::vector<TcpSocket>> ReadTcpSockets() {
  std::vector<TcpSocket> sockets;
  // On failure the rows gathered so far are dropped, since the fallback returns a vector of its
  // own; the two sources are never mixed.
  if (DumpSockDiag(sockets)) return sockets;
  const auto text = ReadTreeFile("/proc/net/tcp", kProcNetTcpLimit);
  if (!text) return std::nullopt;
  return ParseProcNetTcp(*text);
}

}  // namespace vornel::platform::linux_backend
