// The pure rules of network identity, as tables: the two MAC forms, the cuts of the
// selection, the prefix ranking and dotted addresses; and the found flag of
// SelectIdentifyingMac, which no export shows, over small simulated machines.
#include <gtest/gtest.h>

#include "collector/hardware_collector.h"
#include "net/network_identity.h"
#include "wmi_sim_test_support.h"

namespace vornel {
namespace {

TEST(NetRules, MacTextForms) {
  const struct {
    std::vector<std::uint8_t> address;
    const char* list;
    const char* entry;
  } cases[] = {
      {{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "00-1a-2b-3c-4d-5e", "00-1A-2B-3C-4D-5E;"},
      {{0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88}, "ff-ee-dd-cc-bb-aa", "FF-EE-DD-CC-BB-AA;"},
      {{0x0a, 0x0b, 0x0c, 0x0d}, "0a-0b-0c-0d-00-00", "0A-0B-0C-0D-00-00;"},
      {{}, "00-00-00-00-00-00", "00-00-00-00-00-00;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdapterMacText(c.address), c.list);
    EXPECT_EQ(UpAdapterEntry(c.address), c.entry);
  }
}

TEST(NetRules, Cuts) {
  const struct {
    const char* in;
    const char* upAdapter;  // CutUpAdapterText
    const char* selected;   // CutSelectedMac
  } cases[] = {
      {"", "", ""},
      {"00000000", "", "00000000"},
      {"00-1A-2B-3C-4D-5E;", "00-1A-2B-3C-4D-5E", "00-1A-2B-3C-4D-5E"},
      {"A;B;", "A", "A"},
      {";A;", ";A;", ""},
      {";", ";", ";"},
      {"00:1A:2B:3C:4D:5E;00:1A:2B:3C:4D:5F", "00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5E"},
  };
  for (const auto& c : cases) {
    std::string up = c.in, selected = c.in;
    CutUpAdapterText(up);
    CutSelectedMac(selected);
    EXPECT_EQ(up, c.upAdapter) << c.in;
    EXPECT_EQ(selected, c.selected) << c.in;
  }
}

TEST(NetRules, PrefixRanking) {
  const struct {
    std::vector<std::string> addresses;
    const char* start;
    const char* chosen;
  } cases[] = {
      {{"192.168.0.7", "172.16.5.4"}, "", "172.16.5.4"},
      {{"172.16.5.4", "202.96.1.1"}, "", "202.96.1.1"},
      {{"192.168.0.7", "192.168.0.8"}, "", "192.168.0.7"},
      {{"10.1.2.3"}, "", ""},
      {{"127.0.0.1"}, "", "127.0.0.1"},
      {{"192.1.1.1", "168.1.1.1"}, "", "168.1.1.1"},
      {{"127.0.0.1", "10.0.0.1", "192.0.2.1"}, "", "192.0.2.1"},
      {{"20.2.0.1", "1.127.0.1"}, "", ""},      // the first three bytes only
      {{"172.16.0.1"}, "202.1.1.1", "202.1.1.1"},  // only a strictly higher rank replaces
      {{"202.1.1.1"}, "172.16.0.1", "202.1.1.1"},
  };
  for (const auto& c : cases) {
    std::string text = c.start;
    RankAddresses(c.addresses, text);
    EXPECT_EQ(text, c.chosen) << c.addresses.front();
  }
}

TEST(NetRules, DottedAddressIsMemoryOrder) {
  EXPECT_EQ(DottedAddress(0x1401A8C0u), "192.168.1.20");
  EXPECT_EQ(DottedAddress(0), "0.0.0.0");
  EXPECT_EQ(DottedAddress(0xFFFFFFFFu), "255.255.255.255");
}

TEST(NetRules, UpperCaseLeavesTrailBytesAlone) {
  std::string text = "aa-\x81" "b-cc";
  UpperCaseText(text, [](unsigned char b) { return b == 0x81; });
  EXPECT_EQ(text, "AA-\x81" "b-CC");
}

TEST(NetRules, CountAgreesWithListForEveryFlagWord) {
  const std::vector<AdapterRecord> adapters = {
      {"00-00-00-00-00-01", kBusPci, kMedia1, ""}, {"00-00-00-00-00-02", kBusUsb, kMedia2, ""},
      {"00-00-00-00-00-03", kBusPcmcia, kMediaNone, ""}, {"00-00-00-00-00-04", kBusRoot, kMediaNone, ""},
      {"00-00-00-00-00-05", kBusRoot, kMedia2, ""}};
  for (std::uint32_t flags = 0; flags < 0x100; ++flags) {
    std::int32_t count = 0;
    for (const auto& a : adapters) count += AdapterMatches(a, flags) ? 1 : 0;
    const MacList list = MacListFrom(adapters, flags);
    EXPECT_EQ(list.count, count) << flags;
    EXPECT_EQ(list.text.size(), static_cast<std::size_t>(count) * 18) << flags;
  }
  EXPECT_EQ(MacListFrom(adapters, 0xF7).text, "00-00-00-00-00-01;00-00-00-00-00-02;00-00-00-00-00-03;00-00-00-00-00-05;");
}

// SelectIdentifyingMac's found flag and a text that is not empty on entry.
TEST(NetSelection, FoundFlagAndTextOnEntry) {
  const std::string pci =
      R"("registry":{"System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\{P}\\Connection":{"PnpInstanceID":{"sz":"PCI\\X"}},
                     "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\{U}\\Connection":{"PnpInstanceID":{"sz":"USB\\X"}},
                     "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}":{}})";
  const struct {
    const char* title;
    std::string machine;
    const char* entry;
    const char* text;
    int found;
  } cases[] = {
      {"one operational adapter", R"({"adaptersAddresses":{"adapters":[{"operStatus":1,"address":"001a2b3c4d5e"}]}})", "",
       "00-1A-2B-3C-4D-5E", 1},
      {"00000000 and one operational adapter",
       R"({"adaptersAddresses":{"adapters":[{"operStatus":1,"address":"001a2b3c4d5e"}]}})", "00000000",
       "0000000000-1A-2B-3C-4D-5E", 1},
      {"00000000 and no operational adapter: the PCI list decides",
       "{" + pci + R"(,"adaptersInfo":{"adapters":[{"name":"{P}","address":"0a0000000001"}]}})", "00000000",
       "0A-00-00-00-00-01", 1},
      {"only a USB adapter: the MAC list's answer, not found",
       "{" + pci + R"(,"adaptersInfo":{"adapters":[{"name":"{U}","address":"0a0000000002"}]}})", "", "0A-00-00-00-00-02", 0},
      {"nothing at all", "{}", "", "", 0},
      {"the snapshot's adapter", wmi_test::WmiMachine(wmi_test::FullAnswers()), "", "00:1A:2B:3C:4D:5E", 1},
  };
  for (const auto& c : cases) {
    wmi_test::TracedMachine machine(c.machine);
    CHardwareCollector collector;
    std::string text = c.entry;
    EXPECT_EQ(collector.SelectIdentifyingMac(text), c.found) << c.title;
    EXPECT_EQ(text, c.text) << c.title;
  }
}

}  // namespace
}  // namespace vornel
