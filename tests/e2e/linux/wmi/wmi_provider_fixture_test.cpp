// The Linux WMI provider over a fixture file tree: which interfaces, disks and processors
// become objects, the forms of their values, and the queries it refuses.
#include <gtest/gtest.h>
#include <linux/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/linux/file_tree.h"
#include "platform/linux/registry.h"
#include "platform/linux/wmi.h"

namespace vornel::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

// These texts are part of what is tested: RefusesEveryOtherText shows that another letter case,
// another column list or one trailing space gets an invalid-query error, so a change here has to
// match the provider's accepted text exactly.
constexpr char kAdapterQuery[] = "select MACAddress,NetConnectionStatus,Name,PhysicalAdapter from win32_networkadapter";
constexpr char kBiosQuery[] = "select SerialNumber,ReleaseDate from win32_bios";
constexpr char kProcessorQuery[] = "select name,processorid from win32_processor";
constexpr char kSystemQuery[] = "select csname from win32_operatingsystem";
constexpr char kComputerQuery[] = "select manufacturer,model from win32_computersystem";
constexpr char kDiskQuery[] = "select SerialNumber,deviceid from win32_diskdrive";
// Ends inside the quoted literal. A caller appends the MAC and the closing quote, as in
// 00:1A:2B:3C:4D:5E', and the refused texts use the same opening to build literals that end too
// early or not at all.
constexpr char kConfigurationQueryPrefix[] =
    "select IPAddress from win32_networkadapterconfiguration where macaddress = '";

using Row = std::map<std::string, WmiPropertyResult>;

// Redirects file lookups to a temporary directory for as long as the object lives. The root and
// the link list are process-wide, so two trees must not overlap: the second would take over the
// root of the first, and whichever is destroyed first would put the root back to "/" for both.
// Declare the tree before the provider that reads from it.
class FixtureTree {
 public:
  FixtureTree() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vornel-wmi-fixture-XXXXXX";
    m_root = ::mkdtemp(pattern);
    SetFileTreeRoot(m_root);
    // The list is static and outlives a tree, so without this the interfaces of an earlier test in
    // the same process would turn up as adapters here.
    Links().clear();
  }
  ~FixtureTree() {
    // The root goes back to "/" before the directory is removed, so lookups are not left pointing
    // at a deleted tree.
    SetFileTreeRoot("/");
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the program. remove_all deletes symbolic links themselves and
    // does not follow them, which matters because the links made here hold absolute /sys targets.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  void File(const std::string& path, const std::string& content) const {
    // The root and the path are joined as strings. The / operator of fs::path would drop the root
    // when the right side is absolute, and "/sys/..." would then name the machine's own file.
    fs::create_directories(fs::path(m_root + path).parent_path());
    std::ofstream(m_root + path, std::ios::binary) << content;
  }
  void Directory(const std::string& path) const { fs::create_directories(m_root + path); }
  const std::string& Root() const { return m_root; }
  void Link(const std::string& path, const std::string& target) const {
    // The target is stored as given, without the fixture root in front, so the link text reads
    // like a path on a real system. A plain open by the operating system would resolve it against
    // the real root.
    fs::create_directories(fs::path(m_root + path).parent_path());
    fs::create_symlink(target, m_root + path);
  }
  // A path that opens but cannot be read, for root as for anyone: a directory.
  void Unreadable(const std::string& path) const { Directory(path); }

  // An interface as the kernel shows it: netlink names it (index, type, address, state), and
  // sysfs has its directory under devices with a link in class/net.
  void Interface(const std::string& name, int index, const std::string& address, const std::string& operstate,
                 const char* carrier, const char* deviceTarget, int type = 1) const {
    // A device target outside "virtual" puts the interface below a PCI device numbered by its
    // index: eth1 with index 2 gets /sys/devices/pci0000:00/0000:00:02.0/net/eth1. Without a
    // target, or with one that contains "virtual" as for veth7, it goes below
    // /sys/devices/virtual/net. The null check comes first because a std::string cannot be made
    // from a null pointer.
    const std::string dir = deviceTarget != nullptr && std::string(deviceTarget).find("virtual") == std::string::npos
                                ? "/sys/devices/pci0000:00/0000:00:0" + std::to_string(index) + ".0/net/" + name
                                : "/sys/devices/virtual/net/" + name;
    SysfsOnly(name, dir, index, address, deviceTarget);
    NetLink link;
    link.index = index;
    link.name = name;
    link.type = static_cast<std::uint16_t>(type);
    // Steps over two hex digits and a colon at a time. A 17-character address is read at 0, 3, 6,
    // 9, 12 and 15 and gives six bytes; an empty address, as for tun0, gives none.
    for (std::size_t at = 0; at + 2 <= address.size(); at += 3) {
      link.address.push_back(static_cast<std::uint8_t>(std::stoul(address.substr(at, 2), nullptr, 16)));
    }
    // The carrier argument has three cases: null is an interface that is not set up, "0" is up
    // without a carrier, and "1" is up with one.
    const bool carrierUp = carrier != nullptr && std::string(carrier) == "1";
    link.flags = (carrier != nullptr ? IFF_UP : 0) | (carrierUp ? IFF_LOWER_UP : 0) |
                 (operstate == "up" || operstate == "unknown" ? IFF_RUNNING : 0);
    // The kernel's numbers for the operational state. Text other than the three named here,
    // "unknown" included, becomes 0.
    link.operState = operstate == "up" ? 6 : operstate == "dormant" ? 5 : operstate == "down" ? 2 : 0;
    Links().push_back(link);
  }
  // An interface sysfs shows (a directory, a link in class/net) without netlink's view of it.
  void SysfsOnly(const std::string& name, const std::string& dir, int index, const std::string& address,
                 const char* deviceTarget = nullptr) const {
    // The index and address written here are sysfs's own account of the interface. They can be
    // made to disagree with the netlink entry of the same name, which
    // AdaptersOfTheCallersNamespaceOnly relies on.
    File(dir + "/ifindex", std::to_string(index) + "\n");
    File(dir + "/address", address + "\n");
    if (deviceTarget != nullptr) {
      // Creates the target inside the tree too, so that the device link has a directory to lead to
      // once it is resolved below the fixture root.
      Directory(deviceTarget);
      Link(dir + "/device", deviceTarget);
    }
    Link("/sys/class/net/" + name, dir);
  }
  // The links netlink gives the provider in this test.
  static std::vector<NetLink>& Links() {
    // One list for the whole process. Interface appends to it in call order, the FixtureTree
    // constructor empties it, and FixtureSources reads it when the provider asks, so links may be
    // added after the sources were made.
    static std::vector<NetLink> links;
    return links;
  }

 private:
  std::string m_root;
};

CpuidRegisters FakeCpuid(std::uint32_t leaf) {
  switch (leaf) {
    case 1:
      // The registers stand in the order EAX, EBX, ECX, EDX. The processor identifier is EDX
      // followed by EAX in eight hex digits each, which gives the 178BFBFF000906EA expected
      // further down.
      return {0x000906EA, 0, 0, 0x178BFBFF};
    case 0x80000000u:
      // EAX of this leaf is the highest extended leaf available, so it has to reach 0x80000004 for
      // the three brand leaves to count as present.
      return {0x80000004u, 0, 0, 0};
    case 0x80000002u:  // "  Fixture CPU 1.0GHz" with leading spaces
      // Four characters per register, lowest byte first: 0x69462020 is the bytes 20 20 46 69, two
      // spaces and "Fi". The tests expect the name without the leading spaces, so they also cover
      // the trimming.
      return {0x69462020, 0x72757478, 0x50432065, 0x2E312055};
    case 0x80000003u:
      // The zero registers here, and the zeros the default case returns for leaf 0x80000004, end
      // the brand text after "1.0GHz".
      return {0x7A484730, 0, 0, 0};
    default:
      return {};
  }
}

LinuxWmiSources FixtureSources() {
  LinuxWmiSources sources;
  sources.cpuid = FakeCpuid;
  // Works on a sorted copy, so tests can add interfaces in any order: wlan0 with index 3 is added
  // before eth1 with index 2, and the rows are still expected by index.
  sources.links = [] {
    std::vector<NetLink> links = FixtureTree::Links();
    std::sort(links.begin(), links.end(), [](const NetLink& a, const NetLink& b) { return a.index < b.index; });
    return std::optional<std::vector<NetLink>>(links);
  };
  sources.addresses = [](std::vector<NetLink>& links) {
    for (NetLink& link : links) {
      // The addresses are in network byte order as a little-endian machine loads them: 0x1407A8C0
      // lies in memory as C0 A8 07 14, which is 192.168.7.20. Links with other names keep an empty
      // list, the case that must give a null IPAddress.
      if (link.name == "eth1") link.ipv4 = {0x1407A8C0u, 0x0302010Au};  // 192.168.7.20, 10.1.2.3
    }
    return true;
  };
  return sources;
}

// Runs one query as the library does and gives every object's properties by name.
struct QueryRun {
  HResult hr = kEFail;
  std::vector<Row> rows;
};

// Walks the whole call chain from locator to objects and releases what it obtained. The checks
// inside are EXPECT because an ASSERT cannot be used in a function that returns a value; callers
// look at hr and the row count themselves before they index into rows.
QueryRun RunQuery(LinuxWmiProvider& wmi, const std::string& query, const std::vector<std::string>& properties) {
  QueryRun run;
  const auto locator = wmi.CoCreateInstanceWbemLocator();
  const auto services = wmi.ConnectServer(locator.object, "ROOT\\CIMV2");
  EXPECT_EQ(wmi.CoSetProxyBlanket(services.object, ProxyBlanket{}), kSOk);
  const auto enumerator = wmi.ExecQuery(services.object, "WQL", query, kWbemFlagForwardOnly);
  run.hr = enumerator.hr;
  // A refused query gives no enumerator, so rows stays empty. A query that is accepted but matches
  // nothing leaves rows empty as well, and hr is what tells the two apart.
  if (enumerator.object != kNoHandle) {
    for (;;) {
      const auto next = wmi.Next(enumerator.object, kWbemNoWait);
      // The enumeration has to end with the end-of-data code. Another code stops the loop too, but
      // fails the check.
      if (next.hr != kSOk) {
        EXPECT_EQ(next.hr, kWbemSFalse);
        break;
      }
      Row row;
      // Keeps the complete result, type and value, under the requested name. Looking up a name
      // that was not requested later inserts an empty result instead of failing, so the list
      // passed in must cover what the test reads.
      for (const auto& name : properties) row[name] = wmi.Get(next.object, name, true);
      run.rows.push_back(row);
      wmi.Release(next.object);
    }
    wmi.Release(enumerator.object);
  }
  wmi.Release(services.object);
  wmi.Release(locator.object);
  // Run after each query, refused ones included, so a handle that the provider opens and does not
  // give back fails whichever test caused it.
  EXPECT_EQ(wmi.OpenHandles(), 0u);
  return run;
}

using Kind = WmiValue::Kind;

TEST(LinuxWmiProviderTest, AdaptersInIndexOrderWithoutLoopback) {
  const FixtureTree tree;
  // Has the lowest index and would be the first row if it were reported; the expected list has no
  // entry for it.
  tree.Interface("lo", 1, "00:00:00:00:00:00", "unknown", "1", nullptr, 772);
  tree.Interface("wlan0", 3, "00:1a:2b:3c:4d:5f", "dormant", "0", "/sys/devices/pci0000:00/0000:00:03.0");
  tree.Interface("eth1", 2, "00:1a:2b:3c:4d:5e", "up", "1", "/sys/devices/pci0000:00/0000:00:02.0");
  tree.Interface("br0", 5, "02:42:ac:11:00:01", "down", nullptr, nullptr);
  tree.Interface("veth7", 4, "aa:bb:cc:dd:ee:ff", "down", "1", "/sys/devices/virtual/net/veth7/peer");
  // An interface without a hardware address still has to produce a row, with a null MACAddress.
  tree.Interface("tun0", 6, "", "unknown", nullptr, nullptr, 65534);
  // The udev file is named after the interface index, so n2 belongs to eth1. The value runs to the
  // end of its line, spaces included. The other interfaces have no such file and are expected
  // under their interface names.
  tree.File("/run/udev/data/n2", "I:123\nE:ID_MODEL_FROM_DATABASE=Example Gigabit Network Connection\nE:ID_BUS=pci\n");

  LinuxWmiProvider wmi(FixtureSources());
  const auto run = RunQuery(wmi, kAdapterQuery, {"MACAddress", "NetConnectionStatus", "Name", "PhysicalAdapter"});
  ASSERT_EQ(run.hr, kSOk);
  struct Expected {
    const char* mac;  // nullptr: null
    std::int32_t status;
    const char* name;
    bool physical;
  };
  // The status follows from the link state: up with a carrier is 2, up but dormant without a
  // carrier is 7, and down or not set up is 0. veth7 shows that a carrier does not help when the
  // state is down, and that a device link into the virtual tree does not make an adapter physical.
  const Expected expected[] = {
      {"00:1A:2B:3C:4D:5E", 2, "Example Gigabit Network Connection", true},
      {"00:1A:2B:3C:4D:5F", 7, "wlan0", true},
      {"AA:BB:CC:DD:EE:FF", 0, "veth7", false},
      {"02:42:AC:11:00:01", 0, "br0", false},
      {nullptr, 0, "tun0", false},
  };
  // An ASSERT, because the loop below uses one index for both lists.
  ASSERT_EQ(run.rows.size(), std::size(expected));
  for (std::size_t i = 0; i < run.rows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    // The run is const and operator[] of a map is not, hence the copy of the row.
    Row row = run.rows[i];
    if (expected[i].mac != nullptr) {
      EXPECT_EQ(row["MACAddress"].value.kind, Kind::Text);
      EXPECT_EQ(row["MACAddress"].value.text, expected[i].mac);
    } else {
      EXPECT_EQ(row["MACAddress"].value.kind, Kind::Null);
    }
    EXPECT_EQ(row["NetConnectionStatus"].value.kind, Kind::Int32);
    EXPECT_EQ(row["NetConnectionStatus"].value.integer, expected[i].status);
    EXPECT_EQ(row["Name"].value.text, expected[i].name);
    EXPECT_EQ(row["PhysicalAdapter"].value.kind, Kind::Bool);
    EXPECT_EQ(row["PhysicalAdapter"].value.truth, expected[i].physical);
  }
}

// The adapters are the namespace's own links: sysfs is looked at only for the links netlink
// named, and only where its entry of that name is that link (a sysfs mounted by another
// namespace shows that namespace's interfaces).
TEST(LinuxWmiProviderTest, AdaptersOfTheCallersNamespaceOnly) {
  const FixtureTree tree;
  // The host's eth0 that sysfs shows; this namespace has no eth0.
  tree.SysfsOnly("eth0", "/sys/devices/pci0000:00/0000:00:03.0/net/eth0", 2, "02:fc:00:00:00:01",
                 "/sys/devices/pci0000:00/0000:00:03.0");
  // A trap on the index: the host's eth0 and this namespace's eth1 both have index 2, so a name
  // looked up by index alone would come out as "Host Adapter" instead of eth1.
  tree.File("/run/udev/data/n2", "E:ID_MODEL_FROM_DATABASE=Host Adapter\n");
  // The host's eth1 at index 3; this namespace's eth1 is index 2, with another address.
  tree.SysfsOnly("eth1", "/sys/devices/pci0000:00/0000:00:04.0/net/eth1", 3, "02:fc:00:00:00:03",
                 "/sys/devices/pci0000:00/0000:00:04.0");
  // Added straight to the netlink list and not through Interface, which would also write a
  // matching sysfs entry and remove the mismatch this test is about.
  NetLink eth1;
  eth1.index = 2;
  eth1.name = "eth1";
  eth1.type = 1;
  eth1.address = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  eth1.flags = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;
  eth1.operState = 6;
  FixtureTree::Links().push_back(eth1);

  LinuxWmiProvider wmi(FixtureSources());
  auto run = RunQuery(wmi, kAdapterQuery, {"MACAddress", "NetConnectionStatus", "Name", "PhysicalAdapter"});
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0]["MACAddress"].value.text, "02:11:22:33:44:55");
  EXPECT_EQ(run.rows[0]["NetConnectionStatus"].value.integer, 2);
  EXPECT_EQ(run.rows[0]["Name"].value.text, "eth1");
  // The eth1 in sysfs has a PCI device, so a true value here would mean that the other interface's
  // entry was used.
  EXPECT_FALSE(run.rows[0]["PhysicalAdapter"].value.truth);
  // The host's adapter is no adapter here, in the configuration query either.
  run = RunQuery(wmi, std::string(kConfigurationQueryPrefix) + "02:FC:00:00:00:01'", {"IPAddress"});
  EXPECT_TRUE(run.rows.empty());
}

TEST(LinuxWmiProviderTest, ConfigurationOfTheNamedMacOnly) {
  const FixtureTree tree;
  tree.Interface("eth1", 2, "00:1a:2b:3c:4d:5e", "up", "1", "/sys/devices/pci0000:00/0000:00:02.0");
  tree.Interface("eth2", 3, "00:1a:2b:3c:4d:60", "up", "1", "/sys/devices/pci0000:00/0000:00:03.0");
  LinuxWmiProvider wmi(FixtureSources());

  // Upper-case MAC from the adapter query, as the library passes it; the match ignores case.
  auto run = RunQuery(wmi, std::string(kConfigurationQueryPrefix) + "00:1A:2B:3C:4D:5E'", {"IPAddress"});
  ASSERT_EQ(run.hr, kSOk);
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0]["IPAddress"].cimType, kCimString | kCimFlagArray);
  EXPECT_EQ(run.rows[0]["IPAddress"].value.kind, Kind::TextList);
  // The addresses keep the order in which the source listed them.
  EXPECT_EQ(run.rows[0]["IPAddress"].value.list, (std::vector<std::string>{"192.168.7.20", "10.1.2.3"}));

  // An interface without addresses has a null list.
  run = RunQuery(wmi, std::string(kConfigurationQueryPrefix) + "00:1a:2b:3c:4d:60'", {"IPAddress"});
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0]["IPAddress"].value.kind, Kind::Null);
  // A null value still carries the array type, so a caller can tell which kind of property is
  // empty.
  EXPECT_EQ(run.rows[0]["IPAddress"].cimType, kCimString | kCimFlagArray);

  // An escaped literal is one value; it names no interface.
  run = RunQuery(wmi, std::string(kConfigurationQueryPrefix) + "x\\' or \\\\'", {"IPAddress"});
  // The text passed is x\' or \\' and its first quote is escaped, so the literal runs on to the
  // last quote. Success with no rows shows it was read as one odd MAC; had the literal ended at
  // the first quote, the rest would have made the query invalid.
  EXPECT_EQ(run.hr, kSOk);
  EXPECT_TRUE(run.rows.empty());
}

TEST(LinuxWmiProviderTest, RefusesEveryOtherText) {
  const FixtureTree tree;
  LinuxWmiProvider wmi(FixtureSources());
  // The cast brings the unsigned constant into the signed result type, where the set top bit makes
  // it negative, as failure codes are.
  constexpr HResult kInvalidQuery = static_cast<HResult>(0x80041017u);
  // The first three differ from an accepted text in columns, letter case and a trailing space. The
  // next three break the literal: more text after the closing quote, no closing quote, and a
  // backslash with nothing after it to escape. The last is empty.
  const std::string refused[] = {
      "select * from win32_bios",
      "SELECT SerialNumber,ReleaseDate FROM Win32_BIOS",
      std::string(kBiosQuery) + " ",
      std::string(kConfigurationQueryPrefix) + "00:1A:2B:3C:4D:5E' or macaddress = 'x'",
      std::string(kConfigurationQueryPrefix) + "00:1A:2B:3C:4D:5E",
      std::string(kConfigurationQueryPrefix) + "00:1A\\",
      "",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RunQuery(wmi, text, {}).hr, kInvalidQuery);
  }

  const auto locator = wmi.CoCreateInstanceWbemLocator();
  EXPECT_EQ(wmi.ConnectServer(locator.object, "ROOT\\DEFAULT").object, kNoHandle);
  // The namespace is matched without regard to case, unlike the query text.
  const auto services = wmi.ConnectServer(locator.object, "root\\cimv2");
  EXPECT_EQ(services.hr, kSOk);
  // The query text is an accepted one, so the failure comes from the language name. Just the sign
  // is checked, not a particular code.
  EXPECT_LT(wmi.ExecQuery(services.object, "SQL", kBiosQuery, kWbemFlagForwardOnly).hr, 0);
  wmi.Release(services.object);
  wmi.Release(locator.object);
  EXPECT_EQ(wmi.OpenHandles(), 0u);
}

TEST(LinuxWmiProviderTest, FirmwareAndSystemIdentity) {
  const FixtureTree tree;
  tree.File("/sys/class/dmi/id/bios_date", "05/22/2019\n");
  tree.File("/sys/class/dmi/id/product_serial", "SN-4711\n");
  tree.File("/sys/class/dmi/id/sys_vendor", "Example Computers Inc.\n");
  tree.File("/sys/class/dmi/id/product_name", "Model 9\n");
  tree.File("/proc/sys/kernel/hostname", "build-server-number-7.example.org\n");
  LinuxWmiProvider wmi(FixtureSources());

  auto bios = RunQuery(wmi, kBiosQuery, {"SerialNumber", "ReleaseDate"});
  ASSERT_EQ(bios.rows.size(), 1u);
  EXPECT_EQ(bios.rows[0]["SerialNumber"].value.text, "SN-4711");
  // The month/day/year text is rearranged to year, month, day, and midnight with a zero UTC offset
  // is added: 05/22/2019 becomes 20190522 followed by 000000.000000+000.
  EXPECT_EQ(bios.rows[0]["ReleaseDate"].value.text, "20190522000000.000000+000");

  const auto system = RunQuery(wmi, kSystemQuery, {"csname"});
  ASSERT_EQ(system.rows.size(), 1u);
  Row row = system.rows[0];
  // The name is cut at the first dot, then to 15 characters, then put in upper case:
  // build-server-number-7.example.org, build-server-number-7, build-server-nu, BUILD-SERVER-NU.
  EXPECT_EQ(row["csname"].value.text, "BUILD-SERVER-NU");

  const auto computer = RunQuery(wmi, kComputerQuery, {"manufacturer", "model"});
  ASSERT_EQ(computer.rows.size(), 1u);
  row = computer.rows[0];
  EXPECT_EQ(row["manufacturer"].value.text, "Example Computers Inc.");
  EXPECT_EQ(row["model"].value.text, "Model 9");
}

TEST(LinuxWmiProviderTest, SerialInPlaceOfNoFileAndOddDatesAreNull) {
  const FixtureTree tree;
  // A valid date in another layout. It has to become null rather than be rearranged as if it were
  // month/day/year.
  tree.File("/sys/class/dmi/id/bios_date", "2019-05-22\n");
  tree.Unreadable("/sys/class/dmi/id/product_serial");
  LinuxWmiProvider wmi(FixtureSources());
  const auto bios = RunQuery(wmi, kBiosQuery, {"SerialNumber", "ReleaseDate"});
  ASSERT_EQ(bios.rows.size(), 1u);
  Row row = bios.rows[0];
  EXPECT_EQ(row["SerialNumber"].value.kind, Kind::Null);
  EXPECT_EQ(row["ReleaseDate"].value.kind, Kind::Null);
  // No DMI at all: the objects are there, their values null.
  const auto computer = RunQuery(wmi, kComputerQuery, {"manufacturer", "model"});
  ASSERT_EQ(computer.rows.size(), 1u);
  row = computer.rows[0];
  EXPECT_EQ(row["manufacturer"].value.kind, Kind::Null);
  EXPECT_EQ(row["model"].value.kind, Kind::Null);
}

// product_serial is readable by root only. For anyone else the serial is an empty text, not a
// null, so the BIOS pair (and the date with it) is the same for every user.
TEST(LinuxWmiProviderTest, SerialTheUserMayNotReadIsAnEmptyText) {
  const FixtureTree tree;
  tree.File("/sys/class/dmi/id/bios_date", "03/14/2019\n");
  tree.File("/sys/class/dmi/id/product_serial", "SN-4711\n");
  const fs::path serial = tree.Root() + "/sys/class/dmi/id/product_serial";
  // mkdtemp makes the directory accessible to its owner alone. Without this the unprivileged child
  // could not enter the tree, and the test would no longer be about the permissions of the serial
  // file.
  fs::permissions(tree.Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(serial, fs::perms::none);
  // Builds a new provider per call, so that the files are read with the rights the process has at
  // that moment.
  const auto bios = [] {
    LinuxWmiProvider wmi(FixtureSources());
    return RunQuery(wmi, kBiosQuery, {"SerialNumber", "ReleaseDate"});
  };
  // The group is dropped before the user, because a process that has given up root may no longer
  // change its group. Exit code 2 marks a failed drop and 1 a wrong answer, so neither passes as
  // the expected 0. _Exit leaves without running exit handlers or static destructors in the child.
  const auto unprivilegedAnswer = [&bios] {
    // Root reads any file: drop to an unprivileged user first, in a child of the test.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    QueryRun run = bios();
    const bool alike = run.rows.size() == 1 && run.rows[0]["SerialNumber"].value.kind == Kind::Text &&
                       run.rows[0]["SerialNumber"].value.text.empty() &&
                       run.rows[0]["ReleaseDate"].value.text == "20190314000000.000000+000";
    std::_Exit(alike ? 0 : 1);
  };
  // Runs the lambda in a child process, so the dropped rights do not carry over and the root
  // branch below can still read the serial.
  EXPECT_EXIT(unprivilegedAnswer(), ::testing::ExitedWithCode(0), "");
  if (::geteuid() == 0) {
    // Root reads the firmware's serial.
    QueryRun run = bios();
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0]["SerialNumber"].value.text, "SN-4711");
  }
}

// A FIFO bound over a source (as anyone who controls the mount namespace can do) is a missing
// source: nothing waits for a writer that never comes.
TEST(LinuxWmiProviderTest, FifoInPlaceOfASourceIsMissingAndNeverBlocks) {
  const FixtureTree tree;
  for (const char* path : {"/sys/class/dmi/id/bios_date", "/sys/class/dmi/id/product_serial", "/proc/cpuinfo",
                           "/proc/sys/kernel/hostname", "/sys/class/dmi/id/sys_vendor"}) {
    tree.Directory(fs::path(path).parent_path());
    // Opening a FIFO for reading normally waits until a writer opens it, so a plain open of one of
    // these paths would hang.
    ASSERT_EQ(::mkfifo((tree.Root() + path).c_str(), 0644), 0) << path;
  }
  tree.File("/sys/class/dmi/id/product_name", "Model 9\n");
  ::alarm(60);  // a read that blocks ends the test program instead of hanging it
  // Created after the alarm is set, so reads made during construction are covered by the time
  // limit too.
  LinuxWmiProvider wmi(FixtureSources());
  auto run = RunQuery(wmi, kBiosQuery, {"SerialNumber", "ReleaseDate"});
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0]["SerialNumber"].value.kind, Kind::Null);
  EXPECT_EQ(run.rows[0]["ReleaseDate"].value.kind, Kind::Null);
  run = RunQuery(wmi, kProcessorQuery, {"name", "processorid"});
  ASSERT_FALSE(run.rows.empty());
  EXPECT_EQ(run.rows[0]["name"].value.text, "Fixture CPU 1.0GHz");  // CPUID in place of /proc/cpuinfo
  run = RunQuery(wmi, kComputerQuery, {"manufacturer", "model"});
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0]["manufacturer"].value.kind, Kind::Null);
  // The host name from gethostname in place of /proc/sys/kernel/hostname.
  run = RunQuery(wmi, kSystemQuery, {"csname"});
  ASSERT_EQ(run.rows.size(), 1u);
  // The text itself is the machine's own host name, so just its kind can be checked.
  EXPECT_EQ(run.rows[0]["csname"].value.kind, Kind::Text);
  // The registry view's SystemBiosDate is missing too.
  LinuxRegistry registry;
  // The registry view reads below the same fixture root, so its BIOS date meets the FIFO as well.
  const auto key = registry.RegOpenKeyExA(kLocalMachineKey, "HARDWARE\\DESCRIPTION\\System", kKeyRead);
  ASSERT_TRUE(key);
  EXPECT_EQ(registry.RegQueryValueExA(*key, "SystemBiosDate", 10).status, kErrorFileNotFound);
  registry.RegCloseKey(*key);
  ::alarm(0);
}

TEST(LinuxWmiProviderTest, OneProcessorObjectPerPackage) {
  const FixtureTree tree;
  tree.File("/sys/devices/system/cpu/online", "0-3\n");
  // CPUs 0 and 2 share one package list and 1 and 3 the other, so four CPUs must collapse into two
  // rows.
  for (int cpu = 0; cpu < 4; ++cpu) {
    tree.File("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/package_cpus_list",
              cpu % 2 == 0 ? "0,2\n" : "1,3\n");
  }
  tree.File("/proc/cpuinfo", "processor\t: 0\nmodel name\t: Example Xeon 2.1GHz\nphysical id\t: 0\n\n"
                             "processor\t: 1\nmodel name\t: Example Xeon 2.1GHz\nphysical id\t: 1\n\n");
  LinuxWmiProvider wmi(FixtureSources());
  const auto run = RunQuery(wmi, kProcessorQuery, {"name", "processorid"});
  ASSERT_EQ(run.rows.size(), 2u);
  for (Row row : run.rows) {
    EXPECT_EQ(row["name"].value.text, "Example Xeon 2.1GHz");
    EXPECT_EQ(row["processorid"].value.text, "178BFBFF000906EA");
  }
}

TEST(LinuxWmiProviderTest, ProcessorBrandFromCpuidWithoutModelName) {
  const FixtureTree tree;
  // Has a processor entry but no model name line, so the name has to come from the brand leaves of
  // FakeCpuid. With no topology files in the tree, one row is expected.
  tree.File("/proc/cpuinfo", "processor\t: 0\nvendor_id\t: Example\n\n");
  LinuxWmiProvider wmi(FixtureSources());
  const auto run = RunQuery(wmi, kProcessorQuery, {"name", "processorid"});
  ASSERT_EQ(run.rows.size(), 1u);
  Row row = run.rows[0];
  EXPECT_EQ(row["name"].value.text, "Fixture CPU 1.0GHz");
  EXPECT_EQ(row["processorid"].value.text, "178BFBFF000906EA");
}

TEST(LinuxWmiProviderTest, ADisksSerialFromEachOfItsSources) {
  // A file name with a leading slash is a path of its own; others go below the disk's /sys/block
  // directory. The udev file is named after the numbers in dev, so 8:16 leads to b8:16. In the
  // page files the second byte is the page code and the next two the length, high byte first: 00
  // 08 covers the eight characters "  ZA1B2C", whose spaces are kept, while 01 00 claims 256 and
  // the six available are taken. The explicit length 4 keeps the zero bytes in the string.
  const struct {
    const char* source;
    const char* disk;
    std::vector<std::pair<const char*, std::string>> files;
    const char* serial;  // nullptr: a null value
  } cases[] = {
      {"udev's short serial", "sdb",
       {{"dev", "8:16\n"}, {"/run/udev/data/b8:16", "E:ID_SERIAL=Example_Disk_WD-123\nE:ID_SERIAL_SHORT=WD-123\n"}},
       "WD-123"},
      {"the controller's serial", "nvme0n1", {{"dev", "259:0\n"}, {"device/serial", "S4EWNX0R123456\n"}},
       "S4EWNX0R123456"},
      {"the unit serial page", "sda",
       {{"dev", "8:0\n"}, {"device/vpd_pg80", std::string("\x00\x80\x00\x08", 4) + "  ZA1B2C"}}, "  ZA1B2C"},
      {"a page length beyond the file", "vda", {{"device/vpd_pg80", std::string("\x00\x80\x01\x00", 4) + "VIRT-1"}},
       "VIRT-1"},
      {"not a unit serial page", "vdb", {{"device/vpd_pg80", std::string("\x00\x83\x00\x04", 4) + "WWN1"}}, nullptr},
      {"an MMC card's serial", "mmcblk0", {{"device/serial", "0x1234abcd\n"}}, "0x1234abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // A new tree per case, so the disk of one case cannot appear as a drive in the next.
    const FixtureTree tree;
    for (const auto& file : c.files) {
      const std::string path = file.first[0] == '/' ? file.first : "/sys/block/" + std::string(c.disk) + "/" + file.first;
      tree.File(path, file.second);
    }
    LinuxWmiProvider wmi(FixtureSources());
    const auto run = RunQuery(wmi, kDiskQuery, {"SerialNumber", "deviceid"});
    ASSERT_EQ(run.hr, kSOk);
    ASSERT_EQ(run.rows.size(), 1u);
    Row row = run.rows[0];
    // The drive number comes from the position among the disks found, not from the device name, so
    // a lone disk is drive 0 even when it is called sdb.
    EXPECT_EQ(row["deviceid"].value.text, "\\\\.\\PHYSICALDRIVE0");
    if (c.serial != nullptr) {
      EXPECT_EQ(row["SerialNumber"].value.text, c.serial);
    } else {
      EXPECT_EQ(row["SerialNumber"].value.kind, Kind::Null);
    }
  }
}

// The disks come in drive order, up to the first with a serial: the catalogue keeps the
// first serial it is given, so the drives after it are not asked for theirs.
TEST(LinuxWmiProviderTest, DisksInDriveOrderUpToTheFirstSerial) {
  const FixtureTree tree;
  // A disk without a serial still takes a drive number and a row, which makes sdb drive 1.
  tree.File("/sys/block/sda/dev", "8:0\n");  // no serial
  tree.File("/sys/block/sdb/serial", "SDB-1\n");
  tree.File("/sys/block/vda/serial", "VDA-1\n");
  tree.File("/sys/block/mmcblk0/device/type", "SD\n");  // a card: after the fixed disks
  tree.File("/sys/block/mmcblk0/device/serial", "0x1234abcd\n");
  // These block devices must not count as drives. They carry a serial so that one wrongly accepted
  // ahead of sdb would show up as NOT-A-DISK and shift the numbering.
  for (const char* other : {"loop0", "sr0", "nvme0c0n1", "mmcblk0boot0", "zram0", "dm-0"}) {
    tree.File(std::string("/sys/block/") + other + "/dev", "1:1\n");
    tree.File(std::string("/sys/block/") + other + "/serial", "NOT-A-DISK\n");
  }
  LinuxWmiProvider wmi(FixtureSources());
  const auto run = RunQuery(wmi, kDiskQuery, {"SerialNumber", "deviceid"});
  ASSERT_EQ(run.hr, kSOk);
  // sda and sdb. vda and the card have serials too, but come after the first disk that gave one.
  ASSERT_EQ(run.rows.size(), 2u);
  Row first = run.rows[0], second = run.rows[1];
  EXPECT_EQ(first["deviceid"].value.text, "\\\\.\\PHYSICALDRIVE0");
  EXPECT_EQ(first["SerialNumber"].value.kind, Kind::Null);
  EXPECT_EQ(second["deviceid"].value.text, "\\\\.\\PHYSICALDRIVE1");
  EXPECT_EQ(second["SerialNumber"].value.text, "SDB-1");
}

}  // namespace
}  // namespace vornel::platform::linux_backend
