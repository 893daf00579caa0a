// The Linux backend's network pieces without a live kernel: the netlink link and address
// parsers over crafted bytes (well-formed, truncated, oversized), the Connection facts and
// registry keys over fixture sysfs trees, /proc/net/tcp text, the sort of the TCP table and
// the sizes of the IP Helper answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>

#include "backend_test_support.h"
#include "platform/linux/ip_helper.h"
#include "platform/linux/net_links.h"
#include "platform/linux/registry.h"
#include "platform/linux/sock_diag.h"

namespace vornel::platform::linux_backend {
namespace {

// Netlink message bytes built field by field.
class Messages {
 public:
  void Link(int index, const std::string& name, const std::vector<std::uint8_t>& address, unsigned type = ARPHRD_ETHER,
            unsigned flags = 0) {
    std::vector<std::uint8_t> payload(NLMSG_ALIGN(sizeof(ifinfomsg)), 0);
    ifinfomsg info{};
    info.ifi_index = index;
    info.ifi_type = static_cast<unsigned short>(type);
    info.ifi_flags = flags;
    std::memcpy(payload.data(), &info, sizeof info);
    Attribute(payload, IFLA_IFNAME, std::vector<std::uint8_t>(name.begin(), name.end()), true);
    Attribute(payload, IFLA_ADDRESS, address, false);
    Message(RTM_NEWLINK, payload);
  }
  void Address(int index, std::uint32_t local) {
    std::vector<std::uint8_t> payload(NLMSG_ALIGN(sizeof(ifaddrmsg)), 0);
    ifaddrmsg info{};
    info.ifa_family = AF_INET;
    info.ifa_index = static_cast<unsigned>(index);
    std::memcpy(payload.data(), &info, sizeof info);
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &local, 4);
    Attribute(payload, IFA_LOCAL, bytes, false);
    Message(RTM_NEWADDR, payload);
  }
  void Done() { Message(NLMSG_DONE, std::vector<std::uint8_t>(4, 0)); }
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }

 private:
  static void Attribute(std::vector<std::uint8_t>& payload, unsigned short type, const std::vector<std::uint8_t>& value,
                        bool terminate) {
    rtattr attribute{};
    attribute.rta_type = type;
    attribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(value.size() + (terminate ? 1 : 0)));
    const std::size_t at = payload.size();
    payload.resize(at + RTA_ALIGN(attribute.rta_len), 0);
    std::memcpy(payload.data() + at, &attribute, sizeof attribute);
    if (!value.empty()) std::memcpy(payload.data() + at + RTA_LENGTH(0), value.data(), value.size());
  }
  void Message(std::uint16_t type, const std::vector<std::uint8_t>& payload) {
    nlmsghdr header{};
    header.nlmsg_type = type;
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(payload.size()));
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + NLMSG_ALIGN(header.nlmsg_len), 0);
    std::memcpy(m_bytes.data() + at, &header, sizeof header);
    std::memcpy(m_bytes.data() + at + NLMSG_HDRLEN, payload.data(), payload.size());
  }
  std::vector<std::uint8_t> m_bytes;
};

std::uint32_t Ip(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

TEST(LinuxNetLinks, ParsesLinksAndAddresses) {
  Messages links;
  links.Link(1, "lo", {0, 0, 0, 0, 0, 0}, ARPHRD_LOOPBACK);
  links.Link(3, "eth1", {0x02, 0, 0, 0, 0, 3});
  links.Link(2, "eth0", {0x02, 0, 0, 0, 0, 2, 7, 8, 9, 10});
  links.Done();
  std::vector<NetLink> parsed;
  ASSERT_TRUE(ParseLinkDump(links.Bytes().data(), links.Bytes().size(), parsed));
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_TRUE(IsLoopback(parsed[0]));
  EXPECT_EQ(parsed[2].name, "eth0");
  EXPECT_EQ(parsed[2].address.size(), 10u);

  Messages addresses;
  addresses.Address(2, Ip("10.0.0.2"));
  addresses.Address(2, Ip("10.0.0.3"));
  addresses.Address(9, Ip("10.9.9.9"));  // no such link
  addresses.Done();
  ASSERT_TRUE(ParseAddressDump(addresses.Bytes().data(), addresses.Bytes().size(), parsed));
  EXPECT_EQ(parsed[2].ipv4, (std::vector<std::uint32_t>{Ip("10.0.0.2"), Ip("10.0.0.3")}));

  // The adapter table: loopback left out, addresses cut to the eight bytes of the Windows field.
  const AdaptersInfoResult small = AdaptersInfoFrom(parsed, 640);
  EXPECT_EQ(small.result, kErrorBufferOverflow);
  EXPECT_EQ(small.requiredSize, 1280u);
  const AdaptersInfoResult table = AdaptersInfoFrom(parsed, 1280);
  ASSERT_EQ(table.result, kErrorSuccess);
  ASSERT_EQ(table.adapters.size(), 2u);
  EXPECT_EQ(table.adapters[1].address.size(), 8u);
  EXPECT_EQ(table.adapters[1].ipAddress, Ip("10.0.0.2"));
  EXPECT_EQ(AdaptersInfoFrom({parsed[0]}, 640).result, kErrorNoData);
}

TEST(LinuxNetLinks, MalformedDumpsGiveWhatCameBefore) {
  Messages good;
  good.Link(2, "eth0", {2, 0, 0, 0, 0, 2});
  const std::size_t firstEnd = good.Bytes().size();
  good.Link(3, std::string(255, 'x'), {2, 0, 0, 0, 0, 3});  // a name longer than any interface name
  good.Link(4, "\xff\xfe", {2, 0, 0, 0, 0, 4});
  std::vector<NetLink> parsed;
  EXPECT_FALSE(ParseLinkDump(good.Bytes().data(), good.Bytes().size(), parsed));  // no NLMSG_DONE yet
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[1].name.size(), 16u);

  // A message whose length runs past the bytes: the walk stops before it.
  std::vector<std::uint8_t> cut(good.Bytes().begin(), good.Bytes().begin() + static_cast<std::ptrdiff_t>(firstEnd + 20));
  parsed.clear();
  EXPECT_FALSE(ParseLinkDump(cut.data(), cut.size(), parsed));
  EXPECT_EQ(parsed.size(), 1u);

  // An attribute longer than its message: the link keeps what came before it.
  std::vector<std::uint8_t> bytes = good.Bytes();
  bytes.resize(firstEnd);
  rtattr bad{};
  std::memcpy(&bad, bytes.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)), sizeof bad);
  bad.rta_len = 0xFFF0;
  std::memcpy(bytes.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)), &bad, sizeof bad);
  parsed.clear();
  ParseLinkDump(bytes.data(), bytes.size(), parsed);
  EXPECT_TRUE(parsed.empty());  // no name, no link
  for (std::size_t size = 0; size < good.Bytes().size(); ++size) {
    std::vector<NetLink> any;
    ParseLinkDump(good.Bytes().data(), size, any);
    ParseAddressDump(good.Bytes().data(), size, any);
  }
}

TEST(LinuxNetConnection, FactsFromSysfs) {
  test::TempDir tree;
  tree.Write("sys/devices/pci0000:00/0000:00:03.0/vendor", "0x1af4\n");
  tree.Write("sys/devices/pci0000:00/0000:00:03.0/device", "0x1000\n");
  tree.Link("sys/devices/pci0000:00/0000:00:03.0/subsystem", "../../../bus/pci");
  tree.Write("sys/devices/pci0000:00/0000:00:03.0/virtio0/features", "1\n");
  tree.Link("sys/devices/pci0000:00/0000:00:03.0/virtio0/subsystem", "../../../../bus/virtio");
  tree.Link("sys/class/net/eth0/device", "../../../devices/pci0000:00/0000:00:03.0/virtio0");
  tree.Write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idVendor", "0bda\n");
  tree.Write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idProduct", "8153\n");
  tree.Link("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/subsystem", "../../../../../bus/usb");
  tree.Link("sys/devices/pci0000:00/0000:00:14.0/subsystem", "../../../bus/pci");
  tree.Write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/x", "");
  tree.Link("sys/class/net/usb0/device", "../../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
  tree.Write("sys/class/net/usb0/wireless/x", "");
  tree.Write("sys/devices/platform/soc/x", "");
  tree.Link("sys/devices/platform/soc/subsystem", "../../../bus/platform");
  tree.Link("sys/class/net/end0/device", "../../../devices/platform/soc");
  tree.Write("sys/class/net/veth0/ifindex", "5\n");
  tree.Link("sys/class/net/gone0/device", "../../../devices/nowhere");
  tree.Link("sys/class/net/out0/device", "/");
  const test::ScopedTreeRoot root(tree.Path());

  const struct {
    const char* name;
    const char* instance;
    std::optional<std::uint32_t> media;
  } cases[] = {
      {"eth0", "PCI\\VEN_1AF4&DEV_1000\\0000:00:03.0", 1u},
      {"usb0", "USB\\VID_0BDA&PID_8153\\1-2", 2u},
      {"end0", "PLATFORM\\soc", 1u},
      {"veth0", "ROOT\\NET\\veth0", std::nullopt},
      {"gone0", "ROOT\\NET\\gone0", std::nullopt},
      {"out0", "ROOT\\NET\\out0", std::nullopt},
      {"..", "ROOT\\NET\\..", std::nullopt},
  };
  for (const auto& c : cases) {
    const ConnectionFacts facts = ReadConnectionFacts(c.name);
    EXPECT_EQ(facts.pnpInstanceId, c.instance) << c.name;
    EXPECT_EQ(facts.mediaSubType, c.media) << c.name;
  }
  EXPECT_EQ(ReadConnectionFacts(std::string(255, 'e')).pnpInstanceId, "ROOT\\NET\\" + std::string(255, 'e'));

  // The same through the registry: the Connection key of a known interface, none for others.
  LinuxRegistry registry;
  const auto classKey = registry.RegOpenKeyExA(
      kLocalMachineKey, "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}", kKeyRead);
  ASSERT_TRUE(classKey);
  const auto connection = registry.RegOpenKeyExA(*classKey, "usb0\\Connection", kKeyRead);
  ASSERT_TRUE(connection);
  const RegistryValue instance = registry.RegQueryValueExA(*connection, "PnpInstanceID", 260);
  ASSERT_EQ(instance.status, kErrorSuccess);
  EXPECT_EQ(std::string(instance.data.begin(), instance.data.end()), std::string("USB\\VID_0BDA&PID_8153\\1-2") + '\0');
  const RegistryValue media = registry.RegQueryValueExA(*connection, "MediaSubType", 260);
  EXPECT_EQ(media.data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(registry.RegQueryValueExA(*connection, "PnpInstanceID", 4).status, kErrorMoreData);
  EXPECT_FALSE(registry.RegOpenKeyExA(*classKey, "no-such-if\\Connection", kKeyRead));
  EXPECT_FALSE(registry.RegOpenKeyExA(*classKey, "../usb0\\Connection", kKeyRead));
  const auto virtualKey = registry.RegOpenKeyExA(*classKey, "veth0\\CONNECTION", kKeyRead);
  ASSERT_TRUE(virtualKey);
  EXPECT_EQ(registry.RegQueryValueExA(*virtualKey, "MediaSubType", 260).status, kErrorFileNotFound);
  registry.RegCloseKey(*virtualKey);
  registry.RegCloseKey(*connection);
  registry.RegCloseKey(*classKey);
}

TEST(LinuxTcpTable, ProcNetTcpAndTheSortedOrder) {
  const std::string text =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100A8C0:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 111 1\n"
      "   1: 0200000A:C350 0971000A:01BB 01 00000000:00000000 00:00000000 00000000     0        0 222 1\n"
      "   2: garbage\n"
      "   3: 0200000A:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 333 1\n"
      "   4: 0200000A:C350 0871000A:01BB 01 00000000:00000000 00:00000000 00000000     0        0 444 1\n";
  const std::vector<TcpSocket> sockets = ParseProcNetTcp(text);
  ASSERT_EQ(sockets.size(), 4u);
  EXPECT_EQ(sockets[0].row.localAddress, Ip("192.168.0.1"));
  EXPECT_EQ(sockets[0].row.localPort, htons(80));
  EXPECT_EQ(sockets[0].row.state, 2u);  // LISTEN
  EXPECT_EQ(sockets[1].row.state, 5u);  // ESTABLISHED
  EXPECT_EQ(sockets[1].inode, 222u);

  // Sorted: 10.0.0.2 before 192.168.0.1 (as numbers, not as stored), then port, then remote.
  const TcpTableResult sorted = TcpTableFrom(sockets, 4 + 20 * 4, true, false, 0, {});
  ASSERT_EQ(sorted.result, kErrorSuccess);
  ASSERT_EQ(sorted.rows.size(), 4u);
  EXPECT_EQ(sorted.rows[0].localPort, htons(80));
  EXPECT_EQ(sorted.rows[1].remoteAddress, Ip("10.0.113.8"));
  EXPECT_EQ(sorted.rows[2].remoteAddress, Ip("10.0.113.9"));
  EXPECT_EQ(sorted.rows[3].localAddress, Ip("192.168.0.1"));

  // Sizes: 4 + 20 a row; the owner table 4 + 24 and the own process's rows only.
  EXPECT_EQ(TcpTableFrom(sockets, 0, true, false, 0, {}).requiredSize, 84u);
  EXPECT_EQ(TcpTableFrom({}, 0, true, false, 0, {}).requiredSize, 24u);
  const TcpTableResult owner = TcpTableFrom(sockets, 100, false, true, 4242, {222});
  ASSERT_EQ(owner.result, kErrorSuccess);
  EXPECT_EQ(owner.rows[1].owningPid, 4242u);
  EXPECT_EQ(owner.rows[0].owningPid, 0u);
}

TEST(LinuxTcpTable, StateMapping) {
  const std::pair<std::uint8_t, std::uint32_t> states[] = {{1, 5}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 11},
                                                           {7, 1}, {8, 8}, {9, 10}, {10, 2}, {11, 9}, {99, 0}};
  for (const auto& [linuxState, windowsState] : states) EXPECT_EQ(WindowsTcpState(linuxState), windowsState);
}

}  // namespace
}  // namespace vornel::platform::linux_backend
