// The network exports on Linux, side by side with the kernel work they stand on: the MAC list,
// the identifying MAC and the local IP from the snapshot and on the native path (the snapshot
// marked empty, so every probe asks its native source), the TCP lookups alone against one read
// of /proc/net/tcp, and the same interface list, address list and socket-diagnostics dump
// done directly here with plain netlink.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "net/network_identity.h"
#include "vornel/vornel.h"
#include "wmi/wmi_snapshot.h"

namespace {

// One netlink dump, its replies read to the end; the bytes received.
std::size_t NetlinkDump(int protocol, const void* request, std::size_t size) {
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol);
  if (fd < 0) return 0;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::size_t total = 0;
  if (sendto(fd, request, size, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0) {
    static char buffer[64 * 1024];
    for (bool done = false; !done;) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      total += static_cast<std::size_t>(got);
      int left = static_cast<int>(got);
      for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) done = true;
      }
    }
  }
  close(fd);
  return total;
}

std::size_t RouteDump(std::uint16_t type, std::uint8_t family) {
  struct {
    nlmsghdr header;
    rtgenmsg message;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
  request.header.nlmsg_type = type;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.message.rtgen_family = family;
  return NetlinkDump(NETLINK_ROUTE, &request, request.header.nlmsg_len);
}

std::size_t SockDiagDump() {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  return NetlinkDump(NETLINK_SOCK_DIAG, &message, sizeof message);
}

// What the adapter test reads of every interface sysfs shows: its device link resolved, the
// subsystem links up to the bus device, the bus device's identifiers and the wireless marks.
std::size_t DeviceFacts() {
  std::size_t read = 0;
  char target[4096];
  char resolved[4096];
  DIR* dir = opendir("/sys/class/net");
  if (dir == nullptr) return 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string net = std::string("/sys/class/net/") + entry->d_name;
    struct stat info;
    read += stat((net + "/wireless").c_str(), &info) == 0;
    read += stat((net + "/phy80211").c_str(), &info) == 0;
    if (realpath((net + "/device").c_str(), resolved) == nullptr) continue;
    for (std::string device = resolved; device.size() > 13; device = device.substr(0, device.rfind('/'))) {
      const ssize_t length = readlink((device + "/subsystem").c_str(), target, sizeof target - 1);
      if (length > 0 && std::string(target, static_cast<std::size_t>(length)).find("/pci") != std::string::npos) {
        for (const char* id : {"/vendor", "/device"}) {
          const int fd = open((device + id).c_str(), O_RDONLY | O_CLOEXEC);
          if (fd < 0) continue;
          const ssize_t got = ::read(fd, target, sizeof target);
          close(fd);
          read += got > 0 ? static_cast<std::size_t>(got) : 0;
        }
        break;
      }
    }
  }
  closedir(dir);
  return read;
}

std::size_t Resolve() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) return 0;
  freeaddrinfo(found);
  return 1;
}

// The benchmark's switch to the native path: the snapshot marked loaded with every slot
// empty, as after a load that found nothing, so every getter sends its probe to its native
// source.
void MarkSnapshotEmpty() {
  std::lock_guard<std::mutex> lock(vornel::TheWmiLoadLock());
  vornel::WmiSnapshot& snapshot = vornel::TheWmiSnapshot();
  for (std::string& slot : snapshot.slots) slot.clear();
  snapshot.loaded.store(true, std::memory_order_release);
}

void UseSnapshot() { vornel::WmiResetSnapshot(); }
void UseNativePath() { MarkSnapshotEmpty(); }

template <typename Call>
void Export(benchmark::State& state, void (*mode)(), Call call) {
  mode();
  char buffer[4096];
  call(buffer);  // the snapshot loads here, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(call(buffer));
  vornel::WmiResetSnapshot();
}

auto MacInfo = [](char* b) { return DLL_VN_GetMACInfo(b, 4096, ADAPTER_ALL_BUT_ROOT); };
auto IdentifyingMac = [](char* b) { return DLL_VN_GetMACAddressNetBios(b, 4096); };
auto LocalIp = [](char* b) { return DLL_VN_GetLocalIP(b, 4096); };

void BM_NetMacInfoSnapshot(benchmark::State& s) { Export(s, UseSnapshot, MacInfo); }
void BM_NetMacInfoNative(benchmark::State& s) { Export(s, UseNativePath, MacInfo); }
void BM_NetIdentifyingMacSnapshot(benchmark::State& s) { Export(s, UseSnapshot, IdentifyingMac); }
void BM_NetIdentifyingMacNative(benchmark::State& s) { Export(s, UseNativePath, IdentifyingMac); }
void BM_NetLocalIpSnapshot(benchmark::State& s) { Export(s, UseSnapshot, LocalIp); }
void BM_NetLocalIpNative(benchmark::State& s) { Export(s, UseNativePath, LocalIp); }

// The kernel work of each native path, done directly.
void BM_NetDirectInterfacesAndDevices(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(RouteDump(RTM_GETLINK, AF_UNSPEC));
    benchmark::DoNotOptimize(RouteDump(RTM_GETADDR, AF_INET));
    benchmark::DoNotOptimize(DeviceFacts());
  }
}
void BM_NetDirectInterfaces(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(RouteDump(RTM_GETLINK, AF_UNSPEC));
    benchmark::DoNotOptimize(RouteDump(RTM_GETADDR, AF_INET));
  }
}
void BM_NetDirectLocalIpWork(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(RouteDump(RTM_GETLINK, AF_UNSPEC));
    benchmark::DoNotOptimize(RouteDump(RTM_GETADDR, AF_INET));
    benchmark::DoNotOptimize(DeviceFacts());
    benchmark::DoNotOptimize(Resolve());
    benchmark::DoNotOptimize(SockDiagDump());
  }
}

// The TCP path alone: the own connection's peer and the local address towards it.
void BM_NetTcpPath(benchmark::State& state) {
  MarkSnapshotEmpty();
  for (auto _ : state) {
    std::string peer;
    if (vornel::FindOwnTcpPeer(peer)) benchmark::DoNotOptimize(vornel::FindLocalAddressToPeer(peer));
    benchmark::DoNotOptimize(peer);
  }
}
void BM_NetDirectSockDiag(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SockDiagDump());
}
void BM_NetDirectProcNetTcp(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in("/proc/net/tcp");
    std::stringstream text;
    text << in.rdbuf();
    benchmark::DoNotOptimize(text.str().size());
  }
}

// The snapshot load as a host sees it: the first call of a freshly executed process; beside it
// the same files read directly, also in a fresh process.
void FreshProcess(benchmark::State& state, const char* command) {
  for (auto _ : state) {
    std::FILE* child = popen(command, "r");
    long long nanoseconds = -1;
    if (child == nullptr || std::fscanf(child, "%lld", &nanoseconds) != 1 || nanoseconds < 0) {
      if (child != nullptr) pclose(child);
      state.SkipWithError("the first-call program did not answer");
      return;
    }
    pclose(child);
    state.SetIterationTime(static_cast<double>(nanoseconds) * 1e-9);
  }
}
void BM_NetSnapshotLoadFreshProcess(benchmark::State& s) { FreshProcess(s, VORNEL_FIRST_CALL " " VORNEL_SHARED_LIBRARY); }
void BM_NetDirectLoadFilesFreshProcess(benchmark::State& s) { FreshProcess(s, VORNEL_FIRST_CALL " direct"); }
BENCHMARK(BM_NetSnapshotLoadFreshProcess)->UseManualTime()->Iterations(50);
BENCHMARK(BM_NetDirectLoadFilesFreshProcess)->UseManualTime()->Iterations(50);

BENCHMARK(BM_NetMacInfoSnapshot);
BENCHMARK(BM_NetMacInfoNative);
BENCHMARK(BM_NetDirectInterfacesAndDevices);
BENCHMARK(BM_NetIdentifyingMacSnapshot);
BENCHMARK(BM_NetIdentifyingMacNative);
BENCHMARK(BM_NetDirectInterfaces);
BENCHMARK(BM_NetLocalIpSnapshot);
BENCHMARK(BM_NetLocalIpNative);
BENCHMARK(BM_NetDirectLocalIpWork);
BENCHMARK(BM_NetTcpPath);
BENCHMARK(BM_NetDirectSockDiag);
BENCHMARK(BM_NetDirectProcNetTcp);

}  // namespace
