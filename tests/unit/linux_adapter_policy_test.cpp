// The Linux identity choices for network adapters and host addresses, from fact values alone:
// which links are physical adapters, the bus and media kinds the core then derives from their
// Connection keys, the WMI connection status, and the host's own addresses in order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_arp.h>

#include <algorithm>
#include <random>

#include "net/network_identity.h"
#include "platform/linux/policy/adapters.h"
#include "platform/linux/policy/host_addresses.h"

namespace vornel::platform::linux_backend::policy {
namespace {

using Device = Fact<std::string>;
using Bus = Fact<BusDevice>;

// Feeds hand-built link and device facts to the Linux policy functions and compares their answers
// with tables, without asking the kernel for anything. For adapters, the connection derived from
// the facts is passed on to the core's own readers of instance ids and media types, so both sides
// must agree on the format. For host addresses, small builders make links with given flags and
// IPv4 addresses, and the policy must filter, order and deduplicate them.
LinkDevice At(const Device& device) {
  LinkDevice facts;
  // The interface path follows from the device path when that was read; an absent and an unknown
  // device both leave it unknown.
  facts.interfacePath = device.IsRead() ? Fact<std::string>::Read(device.value + "/net/x") : Fact<std::string>::Unknown();
  facts.device = device;
  return facts;
}

TEST(AdapterPolicy, BusAndMediaKindsFromDeviceFacts) {
  // Shared by several rows, among them ones whose device is unknown, virtual or outside the device
  // tree. Those still expect a ROOT id, which shows that a readable bus does not make such a link
  // physical.
  const Bus pci = Bus::Read({DeviceBus::kPci, "0000:00:19.0", "pci"});
  const struct {
    const char* title;
    Device device;
    Bus bus;
    Fact<bool> wireless;
    const char* instanceId;
    std::int32_t busKind;    // as the core's physical-adapter test reads the instance id
    std::int32_t mediaKind;  // as it reads MediaSubType
  } cases[] = {
      {"PCI function", Device::Read("/sys/devices/pci0000:00/0000:00:19.0"), pci, Fact<bool>::Read(false),
       "PCI\\0000:00:19.0", kBusPci, kMedia1},
      {"virtio under PCI", Device::Read("/sys/devices/pci0000:00/0000:00:03.0/virtio2"),
       Bus::Read({DeviceBus::kPci, "0000:00:03.0", "pci"}), Fact<bool>::Read(false), "PCI\\0000:00:03.0", kBusPci,
       kMedia1},
      {"USB adapter", Device::Read("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"),
       Bus::Read({DeviceBus::kUsb, "1-2", "usb"}), Fact<bool>::Read(false), "USB\\1-2", kBusUsb, kMedia1},
      {"PCMCIA card", Device::Read("/sys/devices/pci0000:00/0000:00:1e.0/0000:06:00.0/0.0"),
       Bus::Read({DeviceBus::kPcmcia, "0.0", "pcmcia"}), Fact<bool>::Read(false), "PCMCIA\\0.0", kBusPcmcia, kMedia1},
      {"wireless PCI", Device::Read("/sys/devices/pci0000:00/0000:00:19.0"), pci, Fact<bool>::Read(true),
       "PCI\\0000:00:19.0", kBusPci, kMedia2},
      {"wireless USB", Device::Read("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0"),
       Bus::Read({DeviceBus::kUsb, "1-3", "usb"}), Fact<bool>::Read(true), "USB\\1-3", kBusUsb, kMedia2},
      {"platform device: another enumerator, counted as PCI", Device::Read("/sys/devices/platform/soc"),
       Bus::Read({DeviceBus::kOther, "soc", "platform"}), Fact<bool>::Read(false), "PLATFORM\\soc", kBusPci, kMedia1},
      {"a device whose bus cannot be read", Device::Read("/sys/devices/platform/soc"), Bus::Unknown(),
       Fact<bool>::Unknown(), "DEVICE\\soc", kBusPci, kMedia1},
      {"software interface", Device::Absent(), Bus::Unknown(), Fact<bool>::Unknown(), "ROOT\\NET\\eth0", kBusRoot,
       kMediaNone},
      {"sysfs shows another namespace", Device::Unknown(), pci, Fact<bool>::Read(false), "ROOT\\NET\\eth0", kBusRoot,
       kMediaNone},
      {"virtual radio: root-enumerated, listed by its medium", Device::Read("/sys/devices/virtual/mac80211_hwsim/hwsim0"),
       Bus::Unknown(), Fact<bool>::Read(true), "ROOT\\NET\\eth0", kBusRoot, kMedia2},
      {"another virtual device", Device::Read("/sys/devices/virtual/net/veth7/peer"), pci, Fact<bool>::Read(false),
       "ROOT\\NET\\eth0", kBusRoot, kMedia1},
      {"device escapes the device tree", Device::Read("/"), pci, Fact<bool>::Read(false), "ROOT\\NET\\eth0", kBusRoot,
       kMediaNone},
      {"device elsewhere in sysfs", Device::Read("/sys/class/net/eth1"), pci, Fact<bool>::Read(false),
       "ROOT\\NET\\eth0", kBusRoot, kMediaNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const AdapterConnection connection = ConnectionOf("eth0", At(c.device), c.bus, c.wireless);
    EXPECT_EQ(connection.pnpInstanceId, c.instanceId);
    // Physical means here that the core does not see the root bus, so an unfamiliar enumerator
    // such as PLATFORM still counts.
    EXPECT_EQ(IsPhysicalAdapter(At(c.device)), c.busKind != kBusRoot);
    // Having a device is a wider test than being physical: the virtual radio has one and gets a
    // media kind, yet its bus is root.
    EXPECT_EQ(HasDevice(At(c.device)), c.mediaKind != kMediaNone);
    EXPECT_EQ(BusKindFromInstanceId(connection.pnpInstanceId), c.busKind);
    // Stays at none when the connection carries no media subtype, which is what the software
    // interface rows expect.
    std::int32_t media = kMediaNone;
    if (connection.mediaSubType) {
      const std::uint32_t v = *connection.mediaSubType;
      // The core reads the value as four raw bytes, lowest first, so 2 would be passed as 2, 0, 0,
      // 0. The upper two bytes are fixed at zero, which suits values below 65536.
      ApplyMediaSubType({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 0, 0}, media);
    }
    EXPECT_EQ(media, c.mediaKind);
  }
}

TEST(AdapterPolicy, LoopbackIsNoAdapter) {
  // One link has the loopback type and the other the loopback flag, so either sign alone must be
  // enough to exclude it.
  NetLink loopback;
  loopback.type = ARPHRD_LOOPBACK;
  NetLink flagged;
  flagged.flags = IFF_LOOPBACK;
  NetLink ether;
  ether.type = ARPHRD_ETHER;
  EXPECT_FALSE(IsAdapter(loopback));
  EXPECT_FALSE(IsAdapter(flagged));
  EXPECT_TRUE(IsAdapter(ether));
}

TEST(AdapterPolicy, ConnectionStatusAndName) {
  // Connected needs operational state 6; the running and carrier flags do not suffice, as the row
  // with state 0 shows. State 2 means media disconnected just while the link is administratively
  // up: with flags 0 the same state gives plain disconnected, as does a missing state.
  const struct {
    std::uint32_t flags;
    std::optional<std::uint8_t> operState;
    std::int32_t status;
  } cases[] = {
      {IFF_UP | IFF_RUNNING | IFF_LOWER_UP, 6, kStatusConnected},  // IF_OPER_UP
      {IFF_UP, 2, kStatusMediaDisconnected},                       // up, no carrier
      {IFF_UP | IFF_LOWER_UP, 5, kStatusDisconnected},             // dormant (Wi-Fi not associated)
      {IFF_UP | IFF_RUNNING | IFF_LOWER_UP, 0, kStatusDisconnected},  // unknown state (tun)
      {0, 2, kStatusDisconnected},                                 // administratively down
      {IFF_UP | IFF_LOWER_UP, std::nullopt, kStatusDisconnected},  // no state reported
  };
  for (const auto& c : cases) {
    NetLink link;
    link.flags = c.flags;
    link.operState = c.operState;
    EXPECT_EQ(ConnectionStatusOf(link), c.status) << c.flags;
  }
  EXPECT_EQ(AdapterNameOf("eth0", Fact<std::string>::Read("Example Gigabit")), "Example Gigabit");
  // A description that was read but is empty counts like a missing one, so the adapter never ends
  // up with an empty name here.
  EXPECT_EQ(AdapterNameOf("eth0", Fact<std::string>::Read("")), "eth0");
  EXPECT_EQ(AdapterNameOf("eth0", Fact<std::string>::Absent()), "eth0");
  EXPECT_EQ(AdapterNameOf("eth0", Fact<std::string>::Unknown()), "eth0");
}

std::uint32_t Ip(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// Both flags are needed for a link's addresses to count; the table below has a link with IFF_UP
// alone that is left out.
constexpr std::uint32_t kRunning = IFF_UP | IFF_RUNNING;

// Addresses keep the order given. The texts are converted before the function returns, so callers
// may pass pointers into short-lived strings.
NetLink Link(int index, std::uint32_t flags, std::vector<const char*> addresses, bool loopback = false) {
  NetLink link;
  link.index = index;
  link.name = "if" + std::to_string(index);
  // A loopback link gets both the flag and the type, so these cases do not depend on which of the
  // two the policy looks at.
  link.flags = flags | (loopback ? IFF_LOOPBACK : 0);
  link.type = loopback ? ARPHRD_LOOPBACK : ARPHRD_ETHER;
  for (const char* a : addresses) link.ipv4.push_back(Ip(a));
  return link;
}

TEST(HostAddressPolicy, InterfaceAddressesInIndexOrderLoopbackLast) {
  const struct {
    const char* title;
    std::vector<NetLink> links;
    std::vector<const char*> expected;
  } cases[] = {
      {"loopback first in the kernel, last here",
       {Link(1, kRunning, {"127.0.0.1"}, true), Link(2, kRunning, {"192.168.1.5", "10.0.0.5"}),
        Link(3, kRunning, {"172.16.0.9"})},
       {"192.168.1.5", "10.0.0.5", "172.16.0.9", "127.0.0.1"}},
      {"links out of order", {Link(7, kRunning, {"10.0.0.7"}), Link(3, kRunning, {"10.0.0.3"})}, {"10.0.0.3", "10.0.0.7"}},
      {"down or not running: left out",
       {Link(1, kRunning, {"127.0.0.1"}, true), Link(2, IFF_UP, {"192.168.1.5"}), Link(3, 0, {"10.0.0.3"}),
        Link(4, kRunning, {"10.0.0.4"})},
       {"10.0.0.4", "127.0.0.1"}},
      {"an address on two links once", {Link(2, kRunning, {"10.0.0.2"}), Link(3, kRunning, {"10.0.0.2", "10.0.0.3"})},
       {"10.0.0.2", "10.0.0.3"}},
      {"only loopback", {Link(1, kRunning, {"127.0.0.1"}, true), Link(2, kRunning, {})}, {"127.0.0.1"}},
      {"no IPv4 address", {Link(1, kRunning, {}, true), Link(2, kRunning, {})}, {}},
      {"loopback down, no address", {Link(1, 0, {"127.0.0.1"}, true)}, {}},
      {"no links", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> expected;
    for (const char* a : c.expected) expected.push_back(Ip(a));
    EXPECT_EQ(OwnHostAddresses(c.links), expected) << c.title;
  }
}

TEST(HostAddressPolicy, ManyInterfacesKeepTheirOrder) {
  // 500 links delivered shuffled, each with its own address, loopback among them.
  std::vector<NetLink> links;
  std::vector<std::uint32_t> expected;
  for (int index = 2; index <= 501; ++index) {
    const std::string dotted = "10.1." + std::to_string(index / 256) + "." + std::to_string(index % 256);
    links.push_back(Link(index, kRunning, {dotted.c_str()}));
    expected.push_back(Ip(dotted.c_str()));
  }
  // Loopback has the lowest index, so sorting by index alone would put it first and fail the
  // comparison.
  links.push_back(Link(1, kRunning, {"127.0.0.1"}, true));
  expected.push_back(Ip("127.0.0.1"));
  // The fixed seed makes the shuffled order repeat from run to run with the same standard library,
  // so a failure can be reproduced.
  std::shuffle(links.begin(), links.end(), std::mt19937(7));
  EXPECT_EQ(OwnHostAddresses(links), expected);
}

TEST(HostAddressPolicy, OnlyTheOwnNameResolves) {
  // Letter case is ignored, but the whole name must match: a domain suffix, localhost and an
  // address in text form are all refused. Two empty names are equal and still do not match, so a
  // machine without a name does not claim an empty query.
  const struct {
    const char* asked;
    const char* host;
    bool own;
  } cases[] = {
      {"vm", "vm", true},
      {"BUILD-7", "build-7", true},
      {"build-7.example.org", "build-7", false},
      {"localhost", "build-7", false},
      {"192.0.2.1", "build-7", false},
      {"", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesThisHost(c.asked, c.host), c.own) << c.asked;
}

}  // namespace
}  // namespace vornel::platform::linux_backend::policy
