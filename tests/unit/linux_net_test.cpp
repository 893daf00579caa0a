// The Linux backend's network pieces without a live kernel: the netlink link and address
// parsers over crafted bytes (well-formed, truncated, oversized), the device facts of a link
// and the registry's Connection keys over fixture sysfs trees (this namespace's links only),
// /proc/net/tcp text, the sort of the TCP table and the sizes of the IP Helper answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <map>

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
  // Appends one RTM_NEWLINK message: the fixed ifinfomsg, then the attributes. The name comes
  // first, and MalformedDumpsGiveWhatCameBefore relies on that when it patches the first attribute
  // in place. An `operState` of -1 leaves the attribute out, which is how a link without a state
  // is made.
  void Link(int index, const std::string& name, const std::vector<std::uint8_t>& address, unsigned type = ARPHRD_ETHER,
            unsigned flags = 0, int operState = -1) {
    // The size is rounded up so that the first attribute starts on the four-byte boundary where a
    // reader of netlink looks for it.
    std::vector<std::uint8_t> payload(NLMSG_ALIGN(sizeof(ifinfomsg)), 0);
    ifinfomsg info{};
    info.ifi_index = index;
    info.ifi_type = static_cast<unsigned short>(type);
    info.ifi_flags = flags;
    std::memcpy(payload.data(), &info, sizeof info);
    Attribute(payload, IFLA_IFNAME, std::vector<std::uint8_t>(name.begin(), name.end()), true);
    Attribute(payload, IFLA_ADDRESS, address, false);
    // The value is four bytes that each hold the state, 06 06 06 06 for 6, and the test expects
    // the single byte 6 back.
    if (operState >= 0) Attribute(payload, IFLA_OPERSTATE, std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(operState)), false);
    Message(RTM_NEWLINK, payload);
  }
  // `local` is in network byte order, as Ip() returns it, and its bytes are copied unchanged. The
  // address is tied to its link by `index` alone.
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
  // Ends a dump. ParseLinkDump is expected to return false for bytes that lack this message, even
  // when the links before it are well formed.
  void Done() { Message(NLMSG_DONE, std::vector<std::uint8_t>(4, 0)); }
  // The buffer grows with each message and is not reset, so each dump needs a Messages of its own,
  // and a pointer into it is stale once another message is added.
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }

 private:
  // Appends one attribute. `rta_len` counts header, value and terminator but not the padding:
  // "eth0" with its terminator gives 4 + 4 + 1 = 9, while the payload grows by 12. The zero fill
  // of the resize supplies both the terminator and the padding.
  static void Attribute(std::vector<std::uint8_t>& payload, unsigned short type, const std::vector<std::uint8_t>& value,
                        bool terminate) {
    rtattr attribute{};
    attribute.rta_type = type;
    attribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(value.size() + (terminate ? 1 : 0)));
    const std::size_t at = payload.size();
    payload.resize(at + RTA_ALIGN(attribute.rta_len), 0);
    std::memcpy(payload.data() + at, &attribute, sizeof attribute);
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!value.empty()) std::memcpy(payload.data() + at + RTA_LENGTH(0), value.data(), value.size());
  }
  // `nlmsg_len` is the length without the final padding, and the next message starts at the
  // aligned end. A link "eth0" with a six-byte address has 16 + 12 + 12 payload bytes, so its
  // message is 56 bytes long.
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
  // The indexes arrive as 1, 3, 2 and the parser keeps the order of the dump, so eth0 is found at
  // parsed[2] and not where its index would sort it.
  links.Link(1, "lo", {0, 0, 0, 0, 0, 0}, ARPHRD_LOOPBACK);
  links.Link(3, "eth1", {0x02, 0, 0, 0, 0, 3});
  links.Link(2, "eth0", {0x02, 0, 0, 0, 0, 2, 7, 8, 9, 10}, ARPHRD_ETHER, 0, 6);
  links.Done();
  std::vector<NetLink> parsed;
  ASSERT_TRUE(ParseLinkDump(links.Bytes().data(), links.Bytes().size(), parsed));
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_TRUE(IsLoopback(parsed[0]));
  EXPECT_EQ(parsed[2].name, "eth0");
  EXPECT_EQ(parsed[2].address.size(), 10u);
  EXPECT_EQ(parsed[2].operState, std::optional<std::uint8_t>(6));
  EXPECT_EQ(parsed[1].operState, std::nullopt);

  // The address parser fills in links that are already there, so the link dump has to be parsed
  // first. The address for index 9 finds no link and is dropped without failing the dump.
  Messages addresses;
  addresses.Address(2, Ip("10.0.0.2"));
  addresses.Address(2, Ip("10.0.0.3"));
  addresses.Address(9, Ip("10.9.9.9"));  // no such link
  addresses.Done();
  ASSERT_TRUE(ParseAddressDump(addresses.Bytes().data(), addresses.Bytes().size(), parsed));
  EXPECT_EQ(parsed[2].ipv4, (std::vector<std::uint32_t>{Ip("10.0.0.2"), Ip("10.0.0.3")}));

  // The adapter table: loopback left out, addresses cut to the eight bytes of the Windows field.
  const AdaptersInfoResult small = AdaptersInfoFrom(parsed, 640);
  // An adapter takes 640 bytes. Two remain without the loopback, so 640 is too small and the
  // answer names the 1280 that would do, which the next call passes as an exact fit.
  EXPECT_EQ(small.result, kErrorBufferOverflow);
  EXPECT_EQ(small.requiredSize, 1280u);
  const AdaptersInfoResult table = AdaptersInfoFrom(parsed, 1280);
  ASSERT_EQ(table.result, kErrorSuccess);
  ASSERT_EQ(table.adapters.size(), 2u);
  EXPECT_EQ(table.adapters[1].address.size(), 8u);
  // eth0 has two addresses, and the table carries the first one.
  EXPECT_EQ(table.adapters[1].ipAddress, Ip("10.0.0.2"));
  // With the loopback alone no adapter is left, which is reported as no data and not as a success
  // with an empty table.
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
  // The 255 characters are cut to 16 and the link is kept. The third link, whose name is not valid
  // UTF-8, is kept as well, hence the count of three.
  EXPECT_EQ(parsed[1].name.size(), 16u);

  // A message whose length runs past the bytes: the walk stops before it.
  std::vector<std::uint8_t> cut(good.Bytes().begin(), good.Bytes().begin() + static_cast<std::ptrdiff_t>(firstEnd + 20));
  // The 20 bytes after the first message hold the whole 16-byte header of the second and four
  // bytes of its payload, so the header can be read and it is its length that does not fit.
  parsed.clear();
  EXPECT_FALSE(ParseLinkDump(cut.data(), cut.size(), parsed));
  EXPECT_EQ(parsed.size(), 1u);

  // An attribute longer than its message: the link keeps what came before it.
  std::vector<std::uint8_t> bytes = good.Bytes();
  bytes.resize(firstEnd);
  rtattr bad{};
  // The name attribute starts at offset 32, after the 16-byte message header and the 16-byte
  // ifinfomsg. Copying it out and back keeps its type and avoids a misaligned access. Its new
  // length of 0xFFF0 (65520) stands against the 24 bytes left in the message.
  std::memcpy(&bad, bytes.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)), sizeof bad);
  bad.rta_len = 0xFFF0;
  std::memcpy(bytes.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)), &bad, sizeof bad);
  parsed.clear();
  ParseLinkDump(bytes.data(), bytes.size(), parsed);
  EXPECT_TRUE(parsed.empty());  // no name, no link
  // Both parsers get each prefix, from no bytes to one short of the whole, and the address parser
  // thus meets link messages too. No result is checked: the loop passes when the calls return.
  for (std::size_t size = 0; size < good.Bytes().size(); ++size) {
    std::vector<NetLink> any;
    ParseLinkDump(good.Bytes().data(), size, any);
    ParseAddressDump(good.Bytes().data(), size, any);
  }
}

// The other fields keep their defaults; a test that needs a loopback sets `type` itself.
NetLink Named(const std::string& name, int index, std::vector<std::uint8_t> address) {
  NetLink link;
  link.name = name;
  link.index = index;
  link.address = std::move(address);
  return link;
}

// An interface as the kernel lays it out: its directory below its device (or below
// devices/virtual), a relative link to it in class/net, and the index and address files.
void Interface(const test::TempDir& tree, const std::string& name, const std::string& directory, int index,
               const std::string& address) {
  tree.Write(directory + "/ifindex", std::to_string(index) + "\n");
  tree.Write(directory + "/address", address + "\n");
  // substr(4) drops "sys/", and the two steps up from sys/class/net lead back to sys:
  // "sys/devices/virtual/net/veth0" becomes "../../devices/virtual/net/veth0".
  tree.Link("sys/class/net/" + name, "../../" + directory.substr(4));  // directory begins "sys/"
}

TEST(LinuxNetLinkDevices, DevicesOfThisNamespaceOnly) {
  test::TempDir tree;
  const std::string virtio = "sys/devices/pci0000:00/0000:00:03.0/virtio2";
  // Nothing is written below sys/bus, so these links lead nowhere and the bus has to be recognised
  // from the text of the link.
  tree.Link("sys/devices/pci0000:00/0000:00:03.0/subsystem", "../../../bus/pci");
  tree.Link(virtio + "/subsystem", "../../../../bus/virtio");
  Interface(tree, "eth0", virtio + "/net/eth0", 2, "02:fc:00:00:00:01");
  Interface(tree, "veth0", "sys/devices/virtual/net/veth0", 5, "aa:bb:cc:dd:ee:ff");
  Interface(tree, "wlan0", "sys/devices/virtual/mac80211_hwsim/hwsim0/net/wlan0", 9, "02:00:00:00:00:00");
  // A scratch sysfs: a directory in class/net with a device link of its own.
  tree.Write("sys/class/net/usb0/ifindex", "6\n");
  tree.Write("sys/class/net/usb0/address", "02:00:00:00:00:06\n");
  // The file x serves to create the wireless directory, the mark by which usb0 counts as wireless
  // further down; eth0 has none.
  tree.Write("sys/class/net/usb0/wireless/x", "");
  // An absolute target is resolved below the tree root, so the expected path starts at /sys again
  // and the running machine's sysfs is not touched.
  tree.Link("sys/class/net/usb0/device", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
  tree.Write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/x", "");
  tree.Link("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/subsystem", "../../../../../../bus/usb");
  tree.Link("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/subsystem", "../../../../../bus/usb");
  tree.Write("sys/class/net/gone0/ifindex", "7\n");
  tree.Write("sys/class/net/gone0/address", "02:00:00:00:00:07\n");
  tree.Link("sys/class/net/gone0/device", "../../../devices/nowhere");
  tree.Write("sys/class/net/out0/ifindex", "8\n");
  tree.Write("sys/class/net/out0/address", "02:00:00:00:00:08\n");
  // More steps up than there are directories: the path stops at the tree root, so the device is
  // read as "/". The link of up0 climbs out the same way but ends in /etc, and an interface
  // outside sysfs counts as unknown.
  tree.Link("sys/class/net/out0/device", "../../../../../../../..");
  tree.Link("sys/class/net/up0", "../../../../../../etc/up0");
  const test::ScopedTreeRoot root(tree.Path());

  const std::vector<std::uint8_t> eth0Mac = {0x02, 0xfc, 0, 0, 0, 1};
  // An entry is accepted when both index and address match the link; if either differs, interface
  // and device are unknown. veth0 matches, yet lies directly in devices/virtual/net and so has no
  // device, which is absent and not unknown. wlan0 is virtual too but has hwsim0 above it, and
  // that is its device.
  const struct {
    const char* title;
    NetLink link;
    Readability interface;
    Readability device;
    const char* devicePath;
  } cases[] = {
      {"the kernel's layout", Named("eth0", 2, eth0Mac), Readability::kRead, Readability::kRead,
       "/sys/devices/pci0000:00/0000:00:03.0/virtio2"},
      {"another namespace's eth0: another index", Named("eth0", 3, eth0Mac), Readability::kUnknown,
       Readability::kUnknown, ""},
      {"another namespace's eth0: another address", Named("eth0", 2, {0x02, 0xfc, 0, 0, 0, 2}), Readability::kUnknown,
       Readability::kUnknown, ""},
      {"a software interface", Named("veth0", 5, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}), Readability::kUnknown,
       Readability::kAbsent, ""},
      {"a simulated radio's virtual device", Named("wlan0", 9, {2, 0, 0, 0, 0, 0}), Readability::kRead,
       Readability::kRead, "/sys/devices/virtual/mac80211_hwsim/hwsim0"},
      {"a name sysfs does not have", Named("eth9", 9, eth0Mac), Readability::kUnknown, Readability::kUnknown, ""},
      {"a scratch sysfs directory", Named("usb0", 6, {2, 0, 0, 0, 0, 6}), Readability::kRead, Readability::kRead,
       "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"},
      {"a device link to nothing", Named("gone0", 7, {2, 0, 0, 0, 0, 7}), Readability::kRead, Readability::kAbsent, ""},
      {"a device link out of the tree", Named("out0", 8, {2, 0, 0, 0, 0, 8}), Readability::kRead, Readability::kRead,
       "/"},
      {"an interface link out of sysfs", Named("up0", 9, {}), Readability::kUnknown, Readability::kUnknown, ""},
      {"a name that would leave class/net", Named("..", 1, {}), Readability::kUnknown, Readability::kUnknown, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const LinkDevice device = ReadLinkDevice(c.link);
    EXPECT_EQ(device.interfacePath.readability, c.interface);
    EXPECT_EQ(device.device.readability, c.device);
    // The path is compared when a device was read; the empty paths in the other rows are
    // placeholders.
    if (c.device == Readability::kRead) {
      EXPECT_EQ(device.device.value, c.devicePath);
    }
  }

  // The bus device above a device, and the wireless marks.
  const Fact<BusDevice> pci = ReadBusDevice("/sys/devices/pci0000:00/0000:00:03.0/virtio2");
  ASSERT_TRUE(pci.IsRead());
  // The search climbs: virtio2 itself is on the virtio bus, and the PCI device is its parent.
  EXPECT_EQ(pci.value.bus, DeviceBus::kPci);
  EXPECT_EQ(pci.value.name, "0000:00:03.0");
  const Fact<BusDevice> usb = ReadBusDevice("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
  EXPECT_EQ(usb.value.bus, DeviceBus::kUsb);
  // The interface 1-2:1.0 has a usb subsystem link as well, but the answer is the USB device above
  // it.
  EXPECT_EQ(usb.value.name, "1-2");
  // The root gives no answer at all, while a path below /sys/devices without a known bus above it
  // gives the bus kOther.
  EXPECT_EQ(ReadBusDevice("/").readability, Readability::kUnknown);
  EXPECT_EQ(ReadBusDevice("/sys/devices/nowhere").value.bus, DeviceBus::kOther);
  EXPECT_TRUE(ReadLinkWireless(ReadLinkDevice(Named("usb0", 6, {2, 0, 0, 0, 0, 6}))).value);
  EXPECT_FALSE(ReadLinkWireless(ReadLinkDevice(Named("eth0", 2, eth0Mac))).value);
}

TEST(LinuxNetConnection, ConnectionKeysOfTheNamespacesLinks) {
  test::TempDir tree;
  const std::string usbInterface = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";
  // Here only the USB device has a subsystem link and its interface 1-2:1.0 has none, so the
  // instance USB\1-2 is found by climbing past the interface.
  tree.Link("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/subsystem", "../../../../../bus/usb");
  Interface(tree, "usb0", usbInterface + "/net/usb0", 4, "02:00:00:00:00:04");
  tree.Write(usbInterface + "/net/usb0/wireless/x", "");
  Interface(tree, "veth0", "sys/devices/virtual/net/veth0", 5, "02:00:00:00:00:05");
  Interface(tree, "host0", "sys/devices/pci0000:00/0000:00:03.0/net/host0", 2, "02:00:00:00:00:02");
  const test::ScopedTreeRoot root(tree.Path());
  // This namespace: usb0, veth0, and a host0 that is not the one sysfs shows.
  const std::map<std::string, NetLink> namespaceLinks = {
      {"usb0", Named("usb0", 4, {2, 0, 0, 0, 0, 4})},
      {"veth0", Named("veth0", 5, {2, 0, 0, 0, 0, 5})},
      {"host0", Named("host0", 3, {2, 0, 0, 0, 0, 3})},
  };
  // The registry takes its links from this function in place of the kernel. The lambda holds
  // `namespaceLinks` by reference, so the map must be declared before the registry to outlive it.
  LinuxRegistry registry([&](const std::string& name) -> std::optional<NetLink> {
    const auto found = namespaceLinks.find(name);
    return found == namespaceLinks.end() ? std::nullopt : std::optional<NetLink>(found->second);
  });
  const auto classKey = registry.RegOpenKeyExA(
      kLocalMachineKey, "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}", kKeyRead);
  ASSERT_TRUE(classKey);
  // The spelling CONNECTION shows that the key name is matched without regard to case. A link with
  // no bus device still has a key, under ROOT\NET; a name that the lookup does not know has none.
  const struct {
    const char* key;
    const char* instance;      // nullptr: no such key
    std::optional<std::uint32_t> media;
  } cases[] = {
      {"usb0\\Connection", "USB\\1-2", 2u},
      {"veth0\\CONNECTION", "ROOT\\NET\\veth0", std::nullopt},
      {"host0\\Connection", "ROOT\\NET\\host0", std::nullopt},  // sysfs shows another namespace's host0
      {"no-such-if\\Connection", nullptr, std::nullopt},
      {"../usb0\\Connection", nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto key = registry.RegOpenKeyExA(*classKey, c.key, kKeyRead);
    ASSERT_EQ(key.has_value(), c.instance != nullptr);
    if (!key) continue;
    const RegistryValue instance = registry.RegQueryValueExA(*key, "PnpInstanceID", 260);
    ASSERT_EQ(instance.status, kErrorSuccess);
    // The value includes its terminating zero: USB\1-2 takes eight bytes, which is why a buffer of
    // four gets kErrorMoreData below.
    EXPECT_EQ(std::string(instance.data.begin(), instance.data.end()), std::string(c.instance) + '\0');
    EXPECT_EQ(registry.RegQueryValueExA(*key, "PnpInstanceID", 4).status, kErrorMoreData);
    const RegistryValue media = registry.RegQueryValueExA(*key, "MediaSubType", 260);
    if (c.media) {
      // The number is stored as four bytes with the lowest first, so 2 reads 02 00 00 00. A link
      // that is not wireless has no such value at all.
      EXPECT_EQ(media.data, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(*c.media), 0, 0, 0}));
    } else {
      EXPECT_EQ(media.status, kErrorFileNotFound);
    }
    registry.RegCloseKey(*key);
  }
  registry.RegCloseKey(*classKey);
}

// The links of an adapter table serve the Connection keys opened after it, one key each; any
// other name, or a second key, asks the kernel (which has no such interface here).
TEST(LinuxNetLinks, TableLinksServeOneKeyEach) {
  NetLink loopback = Named("lo", 1, {});
  loopback.type = ARPHRD_LOOPBACK;
  // The remembered links are kept outside any object shown here, so the result of each FindLink
  // below depends on the calls before it.
  RememberTableLinks({loopback, Named("vornel-ta", 7, {2, 0, 0, 0, 0, 7}), Named("vornel-tb", 8, {2, 0, 0, 0, 0, 8})});
  const auto b = FindLink("vornel-tb");  // out of table order
  ASSERT_TRUE(b);
  EXPECT_EQ(b->index, 8);
  const auto a = FindLink("vornel-ta");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->address, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 7}));
  // The first lookup used up the entry, so the same name now goes to the kernel and is not found.
  EXPECT_FALSE(FindLink("vornel-ta"));
  EXPECT_FALSE(FindLink("vornel-tc"));
  // Not a table adapter: the kernel's own loopback, asked for by name.
  const auto lo = FindLink("lo");
  // This part asks the running kernel, where the loopback has index 1.
  ASSERT_TRUE(lo);
  EXPECT_EQ(lo->index, 1);
  EXPECT_EQ(lo->type, ARPHRD_LOOPBACK);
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
  // 4 + 20 * 4 = 84 bytes is exactly enough for the four rows.
  ASSERT_EQ(sorted.result, kErrorSuccess);
  ASSERT_EQ(sorted.rows.size(), 4u);
  EXPECT_EQ(sorted.rows[0].localPort, htons(80));
  EXPECT_EQ(sorted.rows[1].remoteAddress, Ip("10.0.113.8"));
  EXPECT_EQ(sorted.rows[2].remoteAddress, Ip("10.0.113.9"));
  EXPECT_EQ(sorted.rows[3].localAddress, Ip("192.168.0.1"));

  // Sizes: 4 + 20 a row; the owner table 4 + 24 and the own process's rows only.
  EXPECT_EQ(TcpTableFrom(sockets, 0, true, false, 0, {}).requiredSize, 84u);
  // An empty table still asks for room for one row: 4 + 20.
  EXPECT_EQ(TcpTableFrom({}, 0, true, false, 0, {}).requiredSize, 24u);
  // 100 is 4 + 24 * 4. The rows keep the order of the text here, so rows[1] is the socket with
  // inode 222, the one inode given as the process's own; it gets the pid 4242, and the row with
  // inode 111 stays in the table with pid 0.
  const TcpTableResult owner = TcpTableFrom(sockets, 100, false, true, 4242, {222});
  ASSERT_EQ(owner.result, kErrorSuccess);
  EXPECT_EQ(owner.rows[1].owningPid, 4242u);
  EXPECT_EQ(owner.rows[0].owningPid, 0u);
}

TEST(LinuxTcpTable, StateMapping) {
  // Pairs of the Linux state and the Windows one. The last pair covers a number outside the Linux
  // states, which maps to 0.
  const std::pair<std::uint8_t, std::uint32_t> states[] = {{1, 5}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 11},
                                                           {7, 1}, {8, 8}, {9, 10}, {10, 2}, {11, 9}, {99, 0}};
  for (const auto& [linuxState, windowsState] : states) EXPECT_EQ(WindowsTcpState(linuxState), windowsState);
}

}  // namespace
}  // namespace vornel::platform::linux_backend
