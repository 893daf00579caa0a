// The selection rules of the query catalogue over the simulated machine: which objects
// count, which value wins, the adapter-configuration query built from the connected MAC,
// and the enumeration's three tries.
#include <gtest/gtest.h>

#include "wmi/wmi_catalogue.h"
#include "wmi/wmi_getters.h"
#include "wmi_sim_test_support.h"

namespace vornel {
namespace {

using namespace wmi_test;

// Gives the JSON of one adapter with the properties the selection reads, each in its accepted
// kind: an int status, a bool physical flag and texts for the rest. Cases that need a null, a
// wrong kind or a failing hr write their JSON by hand.
std::string Adapter(const std::string& mac, int status, const std::string& name, bool physical) {
  return "{\"MACAddress\":" + Text(mac) + ",\"NetConnectionStatus\":{\"int\":" + std::to_string(status) +
         "},\"Name\":" + Text(name) + ",\"PhysicalAdapter\":{\"bool\":" + (physical ? "true" : "false") + "}}";
}

struct MacValues {
  std::string connected;
  std::string list;
};

// The two requested bits give two values, the connected MAC first and then the list, whose entries
// are joined with semicolons.
MacValues ReadMacSlots() {
  std::vector<std::string> values;
  WmiGetValues(WMI_MAC_CONNECTED | WMI_MAC_LIST, values);
  EXPECT_EQ(values.size(), 2u);
  // EXPECT_EQ does not stop the function, so the resize keeps both indexes below valid when too
  // few values came back.
  values.resize(2);
  return {values[0], values[1]};
}

TEST(WmiCatalogueTest, AdapterSelection) {
  struct Case {
    const char* what;
    std::vector<std::string> adapters;
    const char* connected;
    const char* list;
  };
  // A listed adapter needs a readable text MAC, a name without "Virtual" or "virtual", and a
  // PhysicalAdapter that is a true bool. The connected one also needs the int status 2. Under
  // "property kinds", 04 has a text status and 06 a failing hr on its status, so both are listed
  // but not connected; 01 and 05 fall out over the MAC, 02 over the flag and 03 over the missing
  // name.
  const Case cases[] = {
      {"second adapter connected",
       {Adapter("00:00:00:00:00:01", 7, "Intel Ethernet", true), Adapter("00:00:00:00:00:02", 2, "Realtek PCIe", true)},
       "00:00:00:00:00:02",
       "00:00:00:00:00:01;00:00:00:00:00:02"},
      {"Virtual and virtual left out, VIRTUAL kept",
       {Adapter("00:00:00:00:00:01", 2, "Hyper-V Virtual Ethernet Adapter", true),
        Adapter("00:00:00:00:00:02", 2, "vEthernet (virtual switch)", true),
        Adapter("00:00:00:00:00:03", 2, "VIRTUAL NIC", true)},
       "00:00:00:00:00:03",
       "00:00:00:00:00:03"},
      {"first connected wins",
       {Adapter("00:00:00:00:00:01", 2, "A", true), Adapter("00:00:00:00:00:02", 2, "B", true)},
       "00:00:00:00:00:01",
       "00:00:00:00:00:01;00:00:00:00:00:02"},
      {"not physical",
       {Adapter("00:00:00:00:00:01", 2, "Loopback", false), Adapter("00:00:00:00:00:02", 0, "B", true)},
       "",
       "00:00:00:00:00:02"},
      {"property kinds",
       {R"({"MACAddress":{"null":true},"NetConnectionStatus":{"int":2},"Name":{"text":"A"},"PhysicalAdapter":{"bool":true}})",
        R"({"MACAddress":{"text":"00:00:00:00:00:02"},"NetConnectionStatus":{"int":2},"Name":{"text":"B"},"PhysicalAdapter":{"int":1}})",
        R"({"MACAddress":{"text":"00:00:00:00:00:03"},"NetConnectionStatus":{"int":2},"PhysicalAdapter":{"bool":true}})",
        R"({"MACAddress":{"text":"00:00:00:00:00:04"},"NetConnectionStatus":{"text":"2"},"Name":{"text":"D"},"PhysicalAdapter":{"bool":true}})",
        R"({"MACAddress":{"text":"00:00:00:00:00:05","hr":"0x80041002"},"NetConnectionStatus":{"int":2},"Name":{"text":"E"},"PhysicalAdapter":{"bool":true}})",
        R"({"MACAddress":{"text":"00:00:00:00:00:06"},"NetConnectionStatus":{"int":2,"hr":"0x80041002"},"Name":{"text":"F"},"PhysicalAdapter":{"bool":true}})"},
       "",
       "00:00:00:00:00:04;00:00:00:00:00:06"},
      {"no adapters", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TracedMachine machine(WmiMachine({Answer(kAdapterQuery, c.adapters)}));
    const MacValues macs = ReadMacSlots();
    EXPECT_EQ(macs.connected, c.connected);
    EXPECT_EQ(macs.list, c.list);
    // Without a connected adapter there is no configuration query and no address.
    const auto queries = machine.Queries();
    // The queries were copied before the WmiGetMacAddresses call below, so they come from the slot
    // read alone. The configuration query, when it runs, is the third; the size has to be tested
    // before index 2 is used.
    const bool configurationRun = queries.size() > 2 && queries[2].find("win32_networkadapterconfiguration") != std::string::npos;
    EXPECT_EQ(configurationRun, std::string(c.connected).size() > 0);
    std::string mac = "untouched", list = "untouched";
    // Success needs both texts. In the "not physical" case the list has an entry but no adapter is
    // connected, so the getter gives -3.
    EXPECT_EQ(WmiGetMacAddresses(mac, list), *c.connected && *c.list ? 0 : -3);
  }
}

TEST(WmiCatalogueTest, ConfigurationQueryTakesTheConnectedMacAsALiteral) {
  EXPECT_EQ(WmiAdapterConfigurationQuery("00:1A:2B:3C:4D:5E"), ConfigurationQuery("00:1A:2B:3C:4D:5E"));
  // A MAC text that could end the literal stays inside it.
  EXPECT_EQ(WmiAdapterConfigurationQuery("x' or 'a'='a"), ConfigurationQuery("x\\' or \\'a\\'=\\'a"));
  // Left single, the trailing backslash would escape the closing quote of the literal.
  EXPECT_EQ(WmiAdapterConfigurationQuery("a\\"), ConfigurationQuery("a\\\\"));

  // The same escaping on the whole path: the MAC text comes from the adapter answer, and the query
  // that reaches the machine has to carry the escaped form.
  TracedMachine machine(WmiMachine({Answer(kAdapterQuery, {Adapter("x'y", 2, "Odd", true)})}));
  std::vector<std::string> values;
  // Mask 0 asks for no value, yet the queries still run, and the trace of them is what this test
  // reads.
  WmiGetValues(0, values);
  const auto queries = machine.Queries();
  ASSERT_GE(queries.size(), 3u);
  EXPECT_EQ(queries[2], ConfigurationQuery("x\\'y"));
}

TEST(WmiCatalogueTest, IpAddressSelection) {
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    const char* address;
  };
  const Case cases[] = {
      {"first list entry empty", {R"({"IPAddress":{"list":["","192.168.1.20"],"cimType":"0x2008"}})"}, "192.168.1.20"},
      {"a single text", {R"({"IPAddress":{"text":"10.0.0.5","cimType":"0x0008"}})"}, "10.0.0.5"},
      {"a list without the array type", {R"({"IPAddress":{"list":["192.168.1.20"],"cimType":"0x0008"}})"}, ""},
      {"only empty entries", {R"({"IPAddress":{"list":["",""],"cimType":"0x2008"}})"}, ""},
      {"null", {R"({"IPAddress":{"null":true,"cimType":"0x2008"}})"}, ""},
      {"last object with an address wins",
       {R"({"IPAddress":{"list":["192.168.1.20"],"cimType":"0x2008"}})",
        R"({"IPAddress":{"null":true,"cimType":"0x2008"}})",
        R"({"IPAddress":{"list":["", "172.16.5.4"],"cimType":"0x2008"}})",
        R"({"IPAddress":{"list":[""],"cimType":"0x2008"}})"},
       "172.16.5.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The adapter answer is needed although the test is about addresses: its connected MAC goes
    // into the configuration query, so it has to equal the MAC in the second answer.
    TracedMachine machine(WmiMachine({Answer(kAdapterQuery, {Adapter("00:1A:2B:3C:4D:5E", 2, "NIC", true)}),
                                      Answer(ConfigurationQuery("00:1A:2B:3C:4D:5E"), c.objects)}));
    std::string address = "untouched";
    const std::int32_t result = WmiGetIpAddress(address);
    // An empty expected address stands for failure, and then the caller's text has to stay as it
    // was.
    if (*c.address) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(address, c.address);
    } else {
      EXPECT_EQ(result, -3);
      EXPECT_EQ(address, "untouched");
    }
  }
}

TEST(WmiCatalogueTest, PairsAreTakenWholeAndTheLastObjectWins) {
  TracedMachine machine(WmiMachine({
      Answer(kBiosQuery, {R"({"SerialNumber":{"text":"SN-1"},"ReleaseDate":{"null":true}})"}),
      Answer(kProcessorQuery,
             {R"({"name":{"text":"CPU A"},"processorid":{"text":"ID-A"}})",
              R"({"name":{"text":"CPU B"},"processorid":{"text":"ID-B"}})",
              R"({"name":{"text":"CPU C"},"processorid":{"int":3}})"}),
      Answer(kComputerQuery, {R"({"manufacturer":{"text":"Maker"}})"}),
      Answer(kSystemQuery, {R"({"csname":{"text":"FIRST"}})", R"({"csname":{"null":true}})",
                            R"({"csname":{"text":"LAST"}})"}),
  }));
  // A BIOS whose release date is null gives no serial either.
  std::string text = "untouched";
  EXPECT_EQ(WmiGetBiosSerial(text), -3);
  EXPECT_EQ(WmiGetBiosReleaseDate(text), -3);
  EXPECT_EQ(text, "untouched");
  // CPU C has a text name but an int identifier, so the pair is skipped as a whole and the last
  // complete one stands. Taking each property alone would join CPU C with ID-B, two different
  // processors.
  EXPECT_EQ(WmiGetCpuName(text), 0);
  EXPECT_EQ(text, "CPU B");
  EXPECT_EQ(WmiGetProcessorId(text), 0);
  EXPECT_EQ(text, "ID-B");
  EXPECT_EQ(WmiGetComputerName(text), 0);
  // The null name in the middle neither wins nor ends the reading.
  EXPECT_EQ(text, "LAST");
  std::vector<std::string> values;
  // A manufacturer without a model is not reported. The vector still gets an entry for each of the
  // two bits, both empty, whereas the single getters leave their text untouched on failure.
  EXPECT_EQ(WmiGetValues(WMI_MANUFACTURER | WMI_MODEL, values), -3);
  EXPECT_EQ(values, (std::vector<std::string>{"", ""}));
}

TEST(WmiCatalogueTest, DiskSelection) {
  struct Case {
    const char* what;
    std::vector<std::string> disks;
    const char* serial;
  };
  const auto disk = [](const std::string& serial, const std::string& id) {
    return "{\"SerialNumber\":" + Text(serial) + ",\"deviceid\":" + Text(id) + "}";
  };
  // A drive whose identifier contains PHYSICALDRIVE0 is preferred wherever it stands; otherwise
  // the first drive with a non-empty serial is taken. In the first case ZERO therefore beats
  // SECOND-FIRST, although that one is enumerated earlier.
  const Case cases[] = {
      {"PHYSICALDRIVE0 enumerated second", {disk("SECOND-FIRST", "\\\\.\\PHYSICALDRIVE1"), disk("ZERO", "\\\\.\\PHYSICALDRIVE0")}, "ZERO"},
      {"first considered without PHYSICALDRIVE0", {disk("ONE", "\\\\.\\PHYSICALDRIVE1"), disk("TWO", "\\\\.\\PHYSICALDRIVE2")}, "ONE"},
      {"an empty serial leaves room for the next", {disk("", "\\\\.\\PHYSICALDRIVE1"), disk("TWO", "\\\\.\\PHYSICALDRIVE2")}, "TWO"},
      {"the substring test is case-sensitive", {disk("ONE", "\\\\.\\PHYSICALDRIVE1"), disk("LOWER", "\\\\.\\physicaldrive0")}, "ONE"},
      {"a drive without a text identifier is not considered",
       {R"({"SerialNumber":{"text":"NO-ID"},"deviceid":{"null":true}})", disk("TWO", "\\\\.\\PHYSICALDRIVE2")}, "TWO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TracedMachine machine(WmiMachine({Answer(kDiskQuery, c.disks)}));
    std::string serial = "untouched";
    EXPECT_EQ(WmiGetDiskSerial(serial), 0);
    EXPECT_EQ(serial, c.serial);
  }
}

// Next is tried three times for each object; three results other than 0 in a row (the end of
// the data among them) end the enumeration.
TEST(WmiCatalogueTest, EnumerationGivesThreeTriesPerObject) {
  const std::string objects = R"({"csname":{"text":"FIRST"}},{"csname":{"text":"SECOND"}})";
  struct Case {
    const char* next;
    const char* name;
    int nextCalls;
  };
  // In the first case FIRST arrives on call 3 and SECOND on call 6, and three more calls at the
  // end of the data make 9. In the second, FIRST arrives on call 1 and three misses end the
  // reading after 4, before SECOND. A success starts the count of misses again.
  const Case cases[] = {
      {"[\"0x40004\",\"0x40004\",0,\"0x40004\",\"0x40004\",0]", "SECOND", 9},
      {"[0,\"0x40004\",\"0x40004\",\"0x40004\"]", "FIRST", 4},
      {"[\"0x40004\",\"0x80041001\",\"0x40004\"]", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    TracedMachine machine(WmiMachine({Quoted(kSystemQuery) + ":{\"objects\":[" + objects + "],\"next\":" + c.next + "}"}));
    std::string name = "untouched";
    EXPECT_EQ(WmiGetComputerName(name), *c.name ? 0 : -3);
    if (*c.name) {
      EXPECT_EQ(name, c.name);
    }
    // Next lines of the operating-system query: the fifth query when no adapter is connected.
    int nextCalls = 0;
    bool inQuery = false;
    for (const std::string& line : machine.Lines()) {
      // Each ExecQuery line sets or clears the flag, so a Next line is credited to the query
      // started last and those of other queries are not counted.
      if (line.find("\"op\":\"ExecQuery\"") != std::string::npos) inQuery = line.find("win32_operatingsystem") != std::string::npos;
      if (inQuery && line.find("\"op\":\"Next\"") != std::string::npos) ++nextCalls;
    }
    EXPECT_EQ(nextCalls, c.nextCalls);
    // Giving up after three misses has to release the WMI interfaces just as a full enumeration
    // does.
    EXPECT_EQ(sim::CountOpenResources().wmiInterfaces, 0);
  }
}

}  // namespace
}  // namespace vornel
