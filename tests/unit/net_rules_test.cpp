// The pure rules of network identity, as tables: the two MAC forms, the cuts of the
// selection, the prefix ranking and dotted addresses; and the found flag of
// SelectIdentifyingMac, which no export shows, over small simulated machines.
#include <gtest/gtest.h>

#include "collector/hardware_collector.h"
#include "net/network_identity.h"
#include "wmi_sim_test_support.h"

namespace vornel {
namespace {

// Works in two layers: tables drive text functions that need no machine, and then the adapter
// count, the MAC list and the final selection run over machines described in JSON. Those later
// calls take no machine as an argument, so a TracedMachine must be created before them and stay
// alive until they return. The cutting, ranking and selecting functions edit the string they are
// given, which makes its content on entry part of the input.
TEST(NetRules, MacTextForms) {
  // Both forms show exactly six bytes: the 8-byte address loses its last two, and shorter ones are
  // filled up with zeros. They differ in letter case and in the closing semicolon that entry
  // carries.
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
  // Both cuts keep what stands before the first semicolon of an ordinary list and part ways at the
  // edges. 00000000 is emptied by the first and kept by the second, while ;A; is kept whole by the
  // first and emptied by the second. A lone semicolon survives both.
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
    // Each function cuts in place, so each gets its own copy of the input.
    std::string up = c.in, selected = c.in;
    CutUpAdapterText(up);
    CutSelectedMac(selected);
    EXPECT_EQ(up, c.upAdapter) << c.in;
    EXPECT_EQ(selected, c.selected) << c.in;
  }
}

TEST(NetRules, PrefixRanking) {
  // The rows place 127 below 192, 192 below both 168 and 172, and 172 below 202. An address
  // starting with 10 has no rank and leaves the text as it was. On a tie the earlier address
  // stays.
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
    // The failure message reads front(), so each row needs at least one address.
    EXPECT_EQ(text, c.chosen) << c.addresses.front();
  }
}

TEST(NetRules, DottedAddressIsMemoryOrder) {
  // The lowest byte comes first: 0xC0 is 192, 0xA8 is 168, 0x01 is 1 and 0x14 is 20.
  EXPECT_EQ(DottedAddress(0x1401A8C0u), "192.168.1.20");
  EXPECT_EQ(DottedAddress(0), "0.0.0.0");
  EXPECT_EQ(DottedAddress(0xFFFFFFFFu), "255.255.255.255");
}

TEST(NetRules, UpperCaseLeavesTrailBytesAlone) {
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  std::string text = "aa-\x81" "b-cc";
  // The predicate marks 0x81 as a lead byte, so the b after it is the second half of a character
  // and must not be changed.
  UpperCaseText(text, [](unsigned char b) { return b == 0x81; });
  EXPECT_EQ(text, "AA-\x81" "b-CC");
}

// Five adapters of a simulated machine, one of each kind, and for each the flag bits whose
// rule fits it, written from the machine: the count and the list for every flag word of the
// low byte follow from that table alone.
TEST(NetRules, CountAndListForEveryFlagWord) {
  // In these raw strings the doubled backslashes are JSON escapes; the parsed key path has single
  // ones.
  const std::string classKey = R"(System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318})";
  const auto connection = [&](const char* name, const char* values) {
    // The leading comma lets each fragment follow the class key's own entry in the registry
    // object.
    return ",\"" + classKey + R"(\\)" + name + R"(\\Connection":{)" + values + "}";
  };
  const std::string machine =
      R"({"registry":{")" + classKey + "\":{}" +
      connection("{A}", R"("PnpInstanceID":{"sz":"PCI\\VEN_8086"},"MediaSubType":{"dword":1})") +
      connection("{B}", R"("PnpInstanceID":{"sz":"USB\\VID_0BDA"},"MediaSubType":{"dword":2})") +
      connection("{C}", R"("PnpInstanceID":{"sz":"PCMCIA\\X"})") +
      connection("{D}", R"("PnpInstanceID":{"sz":"ROOT\\NET\\0000"})") +
      connection("{E}", R"("PnpInstanceID":{"sz":"ROOT\\NET\\0001"},"MediaSubType":{"dword":2})") +
      R"(},"adaptersInfo":{"adapters":[{"name":"{A}","address":"000000000001"},{"name":"{B}","address":"000000000002"},
         {"name":"{C}","address":"000000000003"},{"name":"{D}","address":"000000000004"},
         {"name":"{E}","address":"000000000005"},{"name":"{F}","address":"000000000000"}]}})";
  // The low four bits go with the start of PnpInstanceID, 0x10 and 0x20 with MediaSubType. 0x40
  // and 0x80 fit no adapter here, so a flag word of 0xC0 expects an empty list.
  const struct {
    const char* mac;
    std::uint32_t fittingBits;
  } adapters[] = {
      {"00-00-00-00-00-01", 0x01 | 0x10},  // PCI, media 1
      {"00-00-00-00-00-02", 0x02 | 0x20},  // USB, media 2
      {"00-00-00-00-00-03", 0x04},         // PCMCIA, no media
      {"00-00-00-00-00-04", 0x08},         // root-enumerated, no media
      {"00-00-00-00-00-05", 0x08 | 0x20},  // root-enumerated, media 2
  };                                       // {F}: all-zero address, never listed
  wmi_test::TracedMachine traced(machine);
  for (std::uint32_t flags = 0; flags < 0x100; ++flags) {
    std::string text;
    std::int32_t count = 0;
    for (const auto& a : adapters) {
      // One shared bit is enough, and an adapter matching twice is still listed once. Flags 0x28
      // pick {B} by media, {D} by bus and {E} by both, for a count of 3.
      if ((a.fittingBits & flags) == 0) continue;
      text += std::string(a.mac) + ";";
      ++count;
    }
    // The count is obtained from two separate functions, and both must agree with the table.
    EXPECT_EQ(CountMatchingAdapters(flags), count) << flags;
    const MacList list = BuildMacList(flags);
    EXPECT_EQ(list.count, count) << flags;
    EXPECT_EQ(list.text, text) << flags;
  }
}

// SelectIdentifyingMac's found flag and a text that is not empty on entry.
TEST(NetSelection, FoundFlagAndTextOnEntry) {
  // Has no outer braces, so that a row can add adaptersInfo beside it in the same object.
  const std::string pci =
      R"("registry":{"System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\{P}\\Connection":{"PnpInstanceID":{"sz":"PCI\\X"}},
                     "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\{U}\\Connection":{"PnpInstanceID":{"sz":"USB\\X"}},
                     "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}":{}})";
  const struct {
    const char* title;
    std::string machine;
    // An operational adapter's MAC is appended to this text, which is how 00000000 ends up in
    // front of 00-1A-2B-3C-4D-5E. When the PCI list decides, the old text is gone from the result.
    const char* entry;
    const char* text;
    // Independent of the text: the lone USB adapter fills in a MAC and still gives 0, so a
    // non-empty text does not prove that one was found.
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
    // Declared before the collector, so it is destroyed after it. Both are new for each row, and
    // nothing held by one collector reaches the next machine.
    wmi_test::TracedMachine machine(c.machine);
    CHardwareCollector collector;
    std::string text = c.entry;
    EXPECT_EQ(collector.SelectIdentifyingMac(text), c.found) << c.title;
    EXPECT_EQ(text, c.text) << c.title;
  }
}

}  // namespace
}  // namespace vornel
