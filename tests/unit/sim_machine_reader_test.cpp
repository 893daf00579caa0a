// The machine-file reader: values in every form the contract allows, the defaults of an
// empty file, and a message naming the field for every kind of malformed field.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/device_answers.h"
#include "platform/sim/json.h"
#include "platform/sim/sim.h"

namespace vornel::sim {
namespace {

// A failed parse is reported with the reader's own message, but EXPECT_TRUE does not stop the
// test, so the caller gets a default Machine rather than a dereferenced empty optional. The checks
// after a failed parse then run against default values: when several fail together, read the parse
// message first.
Machine Parse(const std::string& json) {
  MachineResult result = ParseMachine(json);
  EXPECT_TRUE(result.machine.has_value()) << result.error;
  return result.machine ? *result.machine : Machine{};
}

// Tests that name just a field or two depend on these values for the rest, so changing a default
// also changes what their machines mean.
TEST(SimMachineReaderTest, EmptyFileIsTheDefaultMachine) {
  const Machine m = Parse("{}");
  EXPECT_EQ(2u, m.platform);
  EXPECT_EQ("C:\\WINDOWS\\system32", m.systemDirectory);
  EXPECT_TRUE(m.volumes.empty());
  EXPECT_EQ(1u, m.processors);
  EXPECT_TRUE(m.nativeSystemInfo);
  EXPECT_EQ(1252u, m.codePage);
  EXPECT_EQ(WmiConnectStage::ConnectServer, m.wmi.connect);  // no WMI connection
  EXPECT_TRUE(m.sockets.startup);
  EXPECT_EQ("host01", m.sockets.hostname);
  // An address list that is present but empty differs from no list at all. The ASSERT has to come
  // first because the next line dereferences the optional.
  ASSERT_TRUE(m.sockets.addresses.has_value());
  EXPECT_TRUE(m.sockets.addresses->empty());
  EXPECT_FALSE(m.physicalMemory.readable);
  EXPECT_FALSE(m.plugin.present);
  EXPECT_FALSE(m.hostConfig.has_value());
  EXPECT_TRUE(m.adaptersAddresses.available);
  EXPECT_TRUE(m.tcp.extendedAvailable);
}

TEST(SimMachineReaderTest, NumbersAsJsonNumbersOrHexTexts) {
  // Inside the raw string a doubled backslash is still a JSON escape, so the first root reaches
  // the reader as c, colon and a single backslash.
  const Machine m = Parse(R"({"volumes": [{"root": "c:\\", "serial": "0x00ABCDEF", "totalBytes": 500107862016},
                                          {"root": "D:\\", "serial": 4294967295, "totalBytes": "0xFFFFFFFFFFFFFFFF"}],
                              "processors": "0x10", "wmi": {"queries": {"q": {"refuse": -2147217385}}}})");
  // The lines below index the vector, so a wrong size has to end the test here.
  ASSERT_EQ(2u, m.volumes.size());
  EXPECT_EQ("C:\\", m.volumes[0].root);  // drive letters as Windows reports them
  EXPECT_EQ(0x00ABCDEFu, m.volumes[0].serial);
  EXPECT_EQ(500107862016ull, m.volumes[0].totalBytes);
  // 4294967295 is 2^32 - 1, the largest value a 32-bit serial can hold, given here as a plain JSON
  // number.
  EXPECT_EQ(0xFFFFFFFFu, m.volumes[1].serial);
  // The hex text carries all 64 bits. A double would round this value up to 2^64, so a reader that
  // passed sizes through floating point could not give it back.
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, m.volumes[1].totalBytes);
  EXPECT_EQ(16u, m.processors);
  // -2147217385 + 2^32 = 2147749911 = 0x80041017, so the signed decimal and the unsigned hex
  // spelling are the same 32-bit code. A refusal has to be a failing code, which is negative as a
  // signed number; the 5 in MalformedFieldsAreNamed is turned down.
  EXPECT_EQ(static_cast<std::int32_t>(0x80041017u), m.wmi.queries.at("q").refuse);
  EXPECT_EQ(WmiConnectStage::Ok, m.wmi.connect);  // "wmi" present: connects
}

TEST(SimMachineReaderTest, TextsAreBytes) {
  // An escape up to U+00FF becomes the one byte of that value, not its two-byte UTF-8 form, so the
  // computer name is four bytes long.
  const Machine m = Parse(R"({"computerName": "\u00a3\u00bd\u0000x", "cpuBrand": "Caf\u00e9"})");
  // The explicit length 4 is needed because the text holds a zero byte: built from the literal
  // alone, the expected string would end after two bytes.
  EXPECT_EQ(std::string("\xA3\xBD\0x", 4), m.computerName);
  // The brand fills leaves 0x80000002..4, little-endian, the highest extended leaf 0x80000004.
  EXPECT_EQ(0x80000004u, m.cpuid.at(0x80000000u)[0]);
  // The brand's bytes are 0x43, 0x61, 0x66 and 0xE9, and the first goes into the lowest byte of
  // the register, which gives 0xE9666143.
  EXPECT_EQ(0xE9666143u, m.cpuid.at(0x80000002u)[0]);
  // Three leaves of four registers hold 48 bytes. The four-byte brand fills just the first
  // register, so the last one is zero filling.
  EXPECT_EQ(0u, m.cpuid.at(0x80000004u)[3]);
}

TEST(SimMachineReaderTest, ExplicitLeavesOverrideTheBrandShorthand) {
  // The brand alone would set leaf 0x80000000 to 0x80000004, as in the test above, so reading
  // 0x80000003 shows that the explicit entry won. Leaf keys may be hex or, like "1", decimal.
  const Machine m = Parse(R"({"cpuBrand": "X", "cpuid": {"0x80000000": ["0x80000003", 0, 0, 0], "1": [1, 2, 3, 4]}})");
  EXPECT_EQ(0x80000003u, m.cpuid.at(0x80000000u)[0]);
  // The extra parentheses keep the preprocessor from taking the commas inside the braces as
  // separators between macro arguments.
  EXPECT_EQ((std::array<std::uint32_t, 4>{1, 2, 3, 4}), m.cpuid.at(1));
}

TEST(SimMachineReaderTest, RegistryValues) {
  // The values are read back by index as s, d, n, b. That is the order of the file and not
  // alphabetical, so the reader has to keep the order given.
  const Machine m = Parse(R"({"registry": {"A\\B": {"s": {"sz": "hi"}, "d": {"dword": "0x01020304"},
                                                   "n": {"dword": -1}, "b": {"bin": "00ff"}}}})");
  ASSERT_EQ(1u, m.registry.size());
  const auto& values = m.registry[0].values;
  ASSERT_EQ(4u, values.size());
  // Type 1 is REG_SZ. Its data includes a terminating zero that the JSON text does not have, so
  // "hi" becomes three bytes.
  EXPECT_EQ(1u, values[0].second.type);
  EXPECT_EQ((Bytes{'h', 'i', 0}), values[0].second.data);
  // A dword is stored low byte first: 0x01020304 becomes 4, 3, 2, 1.
  EXPECT_EQ((Bytes{4, 3, 2, 1}), values[1].second.data);
  // -1 is accepted as its 32-bit two's complement, 0xFFFFFFFF. The same number is out of range for
  // processors, so the accepted range depends on the field.
  EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), values[2].second.data);
  EXPECT_EQ((Bytes{0x00, 0xFF}), values[3].second.data);
}

TEST(SimMachineReaderTest, IdentifyFieldsAreWordsHighByteFirst) {
  const Machine m = Parse(R"({"devices": {"\\\\.\\PhysicalDrive0": {"identify":
      {"serial": "AB", "model": "M", "revision": "1234567"}}}})");
  ASSERT_EQ(1u, m.devices.size());
  const IdentifyModel& id = *m.devices[0].identify;
  // Two characters share a word with the first in the high byte: A is 0x41 and B is 0x42. Copying
  // the text straight into little-endian words would give 0x4241.
  EXPECT_EQ(0x4142, id.words[10]);  // "AB"
  EXPECT_EQ(0x2020, id.words[11]);  // padded with spaces
  // Word 19 is the last of the ten serial words, 10 to 19, so the padding has to reach the field's
  // full 20 characters.
  EXPECT_EQ(0x2020, id.words[19]);
  EXPECT_EQ(0x3132, id.words[23]);
  // The revision takes words 23 to 26 as "12", "34", "56" and the odd seventh character, 0x37,
  // followed by a space, 0x20.
  EXPECT_EQ(0x3720, id.words[26]);  // "7" and a space
  EXPECT_EQ(0x4D20, id.words[27]);
  // The model's 40 characters fill words 27 to 46, so word 47 stays zero. Spaces here would mean
  // that the padding ran past the field.
  EXPECT_EQ(0x0000, id.words[47]);
  // No openAccess list is given for this device, and the reader records that as any access.
  EXPECT_TRUE(m.devices[0].anyAccess);
}

TEST(SimMachineReaderTest, WmiPropertiesWithDefaultAndGivenTypes) {
  // An hr may stand beside a kind, as in B, and a cimType before one, as in D. Two kinds in one
  // property are refused, as the malformed cases show.
  const Machine m = Parse(R"({"wmi": {"connect": "NoServices", "connectFailuresFirst": 2, "queries": {"q": {
      "next": [0, "0x40004"],
      "objects": [{"A": {"text": "t"}, "B": {"bool": true, "hr": "0x80041002"}, "C": {"int": -5},
                   "D": {"cimType": 8200, "list": ["x", ""]}, "E": {"null": true}}]}}}})");
  EXPECT_EQ(WmiConnectStage::NoServices, m.wmi.connect);
  EXPECT_EQ(2u, m.wmi.connectFailuresFirst);
  const WmiQueryModel& q = m.wmi.queries.at("q");
  EXPECT_EQ((std::vector<platform::HResult>{0, 0x40004}), q.next);
  const auto& p = q.objects.at(0).properties;
  ASSERT_EQ(5u, p.size());
  EXPECT_EQ(platform::WmiValue::Kind::Text, p[0].second.value.kind);
  // A gives no cimType, so its text kind supplies the default 8, the CIM string type.
  EXPECT_EQ(8, p[0].second.cimType);
  EXPECT_EQ(static_cast<platform::HResult>(0x80041002u), p[1].second.hr);
  EXPECT_EQ(-5, p[2].second.value.integer);
  // 8200 is 0x2000 + 8, the CIM array flag and the string type.
  EXPECT_EQ(0x2008, p[3].second.cimType);  // given before the kind, kept
  EXPECT_EQ((std::vector<std::string>{"x", ""}), p[3].second.value.list);
  EXPECT_EQ(platform::WmiValue::Kind::Null, p[4].second.value.kind);
}

TEST(SimMachineReaderTest, CoInitializeExStagePutsTheThreadInTheMultithreadedApartment) {
  // With com.apartment left out, the apartment is derived from the connect stage.
  EXPECT_EQ(Machine::Apartment::Mta, Parse(R"({"wmi": {"connect": "CoInitializeEx"}})").apartment);
  // An explicit com.apartment beats the derived one, even when it says "none".
  EXPECT_EQ(Machine::Apartment::None,
            Parse(R"({"wmi": {"connect": "CoInitializeEx"}, "com": {"apartment": "none"}})").apartment);
}

TEST(SimMachineReaderTest, FirmwareWritesLandInTheArea) {
  // The area starts at physical address 0xF0000 and the index is the address minus that base:
  // 0xFE000 gives 0xE000, and 0xFFFFF gives 0xFFFF, the last byte. Bytes that no write covers keep
  // the fill value.
  const Machine m = Parse(R"({"physicalMemory": {"fill": 255, "writes": [{"address": "0xFE000", "text": "AB"},
                                                                         {"address": "0xFFFFF", "hex": "7e"}]}})");
  EXPECT_TRUE(m.physicalMemory.readable);
  EXPECT_EQ(0xFF, m.physicalMemory.area[0]);
  EXPECT_EQ('A', m.physicalMemory.area[0xE000]);
  EXPECT_EQ('B', m.physicalMemory.area[0xE001]);
  EXPECT_EQ(0x7E, m.physicalMemory.area[0xFFFF]);
}

TEST(SimMachineReaderTest, MalformedFieldsAreNamed) {
  // Several rows sit just past a limit. Address 0xEFFFF is one below the area, two bytes written
  // at 0xFFFFF would need 0x100000, and the model text has 41 characters. Registry keys that
  // differ only in case count as the same key.
  const struct {
    const char* json;
    // A key inside a field path is escaped as in JSON, so a backslash in it appears doubled. Where
    // a row checks a position, lines and columns count from 1: in {"a": 1, "a": 2} the second "a"
    // opens at column 10.
    const char* message;
  } kCases[] = {
      {R"({"volumes": [{"root": "C:\\", "serial": "12"}]})", "volumes[0].serial: expected a number or 0x hex string"},
      {R"({"volumes": [{"serial": 1}]})", "volumes[0].root: missing"},
      {R"({"volumes": [{"root": "C:"}]})", "volumes[0].root: expected a root such as"},
      {R"({"volumes": [{"root": "C:\\"}, {"root": "c:\\"}]})", "volumes[1].root: a second volume"},
      {R"({"volumes": {}})", "volumes: expected an array"},
      {R"({"platform": true})", "platform: expected a number or 0x hex string"},
      {R"({"processors": -1})", "processors: number out of range"},
      {R"({"processors": 1e3})", "processors: expected a whole number"},
      {R"({"pageSize": 3000})", "pageSize: expected a power of two"},
      {R"({"codePage": 932})", "codePage: expected 1252 or 936"},
      {R"({"computerName": 5})", "computerName: expected a text, found a number"},
      {R"({"computerName": "\u20ac"})", "computerName: a text holds a character above U+00FF"},
      {R"({"cpuid": {"0x1": [1, 2, 3]}})", "cpuid[\"0x1\"]: expected four registers"},
      {R"({"cpuid": {"leaf": [1, 2, 3, 4]}})", "cpuid[\"leaf\"]: expected a whole number"},
      {R"({"guid": {"values": ["{0123}"]}})", "guid.values[0]: expected a GUID"},
      {R"({"guid": {"fails": 0}})", "guid.fails: expected true, false or a failing"},
      {R"({"registry": {"A": {"v": {"sz": "x", "dword": 1}}}})", "registry[\"A\"][\"v\"]: expected exactly one"},
      {R"({"registry": {"A\\B": {}, "a\\b": {}}})", "registry[\"a\\\\b\"]: the key is given twice"},
      {R"({"registry": {"\\A": {}}})", "registry[\"\\\\A\"]: expected a key path"},
      {R"({"registry": {"A": {"v": {"bin": "0g"}}}})", "registry[\"A\"][\"v\"].bin: expected hex digits"},
      {R"({"wmi": {"queries": {"q": {"objects": [{"P": {"text": "a", "int": 1}}]}}}})",
       "wmi.queries[\"q\"].objects[0][\"P\"].int: a property has one kind"},
      {R"({"wmi": {"queries": {"q": {"objects": [{"P": {"hr": 0}}]}}}})",
       "wmi.queries[\"q\"].objects[0][\"P\"]: expected one of text"},
      {R"({"wmi": {"queries": {"q": {"refuse": 5}}}})", "wmi.queries[\"q\"].refuse: expected a failing"},
      {R"({"tcp": {"rows": [{"local": "1.2.3.4", "remote": "1.2.3.4:1"}]}})", "tcp.rows[0].local: expected an address and port"},
      {R"({"tcp": {"rows": [{"local": "1.2.3.4:1", "pid": 5}]}})", "tcp.rows[0].pid: unknown field"},
      {R"({"tcp": {"ownerRows": [{"local": "1.2.3.256:1"}]}})", "tcp.ownerRows[0].local: expected an IPv4 address"},
      {R"({"sockets": {"addresses": ["10.0.0"]}})", "sockets.addresses[0]: expected an IPv4 address"},
      {R"({"devices": {"D": {"openAccess": ["read"]}}})", "devices[\"D\"].openAccess[0]: expected \"rw\""},
      {R"({"devices": {"D": {"identify": {"words": [1, 2]}}}})", "devices[\"D\"].identify.words: expected 256 words"},
      {R"({"devices": {"D": {"identify": {"model": "0123456789012345678901234567890123456789x"}}}})",
       "devices[\"D\"].identify.model: longer than 40 characters"},
      {R"({"devices": {"D": {"targets": {"two": {}}}}})", "devices[\"D\"].targets[\"two\"]: expected a target number"},
      {R"({"devices": {"D": {"storageQuery": {"bytes": "00", "serial": "x"}}}})",
       "devices[\"D\"].storageQuery.bytes: the whole descriptor cannot be given"},
      {R"({"physicalMemory": {"writes": [{"address": "0xEFFFF", "text": "x"}]}})",
       "physicalMemory.writes[0].address: the bytes must lie within"},
      {R"({"physicalMemory": {"writes": [{"address": "0xFFFFF", "text": "xy"}]}})",
       "physicalMemory.writes[0].address: the bytes must lie within"},
      {R"({"plugin": {"answer": {"text": "x"}}})", "plugin.answer.text: unknown field"},
      {R"({"hostConfig": 1})", "hostConfig: expected a text or {\"hex\": ...}"},
      {R"({"libraryDirectory": "C:\\HOST"})", "libraryDirectory: expected a directory ending with a backslash"},
      {R"({"com": {"apartment": "both"}})", "com.apartment: expected \"none\", \"sta\" or \"mta\""},
      {"[]", "machine: expected an object, found an array"},
      {R"({"a": 1, "a": 2})", "line 1, column 10: duplicate field \"a\""},
      {R"({"a": "\ud800"})", "unpaired surrogate"},
      {"{\"a\": \"\x80\"}", "malformed UTF-8"},
      {"{\"a\": 1} x", "unexpected text after the value"},
      {"{\"a\": [1,]}", "line 1, column 10: expected a value"},
      {"", "expected a value, found the end of the file"},
  };
  for (const auto& c : kCases) {
    const MachineResult result = ParseMachine(c.json);
    EXPECT_FALSE(result.machine.has_value()) << c.json;
    // The message may stand anywhere in the error, so a row can give just the telling part of it.
    // The JSON is printed because the rows share this one check.
    EXPECT_NE(std::string::npos, result.error.find(c.message)) << c.json << "\n  gave: " << result.error;
  }
}

TEST(SimMachineReaderTest, PluginAnswerAtMost4000Bytes) {
  // The raw literal stops just after the opening quote of the answer, and the last piece closes
  // the quote and both objects. The limit counts the bytes of the answer, not of the file.
  const std::string fits = R"({"plugin": {"answer": ")" + std::string(4000, 'a') + "\"}}";
  EXPECT_EQ(4000u, Parse(fits).plugin.answer.size());
  // One byte more is refused, not cut to 4000.
  const MachineResult tooLong = ParseMachine(R"({"plugin": {"answer": ")" + std::string(4001, 'a') + "\"}}");
  EXPECT_NE(std::string::npos, tooLong.error.find("plugin.answer: longer than the 4000 bytes"));
}

TEST(SimMachineReaderTest, DeepNestingIsRefusedRatherThanOverflowingTheStack) {
  // The brackets balance, so depth is what the reader has to refuse. Unlimited recursion would
  // need stack for each of 100000 levels and could bring down the whole test program instead of
  // failing one test.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const MachineResult result = ParseMachine(deep);
  EXPECT_FALSE(result.machine.has_value());
  EXPECT_NE(std::string::npos, result.error.find("nesting deeper than"));
}

TEST(SimMachineReaderTest, MachineFileThatCannotBeRead) {
  const MachineResult result = LoadMachineFile("/nonexistent/machine.json");
  EXPECT_FALSE(result.machine.has_value());
  // Here the error is compared whole: it begins with the path of the file, since no field has been
  // reached.
  EXPECT_EQ("/nonexistent/machine.json: cannot be read", result.error);
}

// Names given twice are found without comparing every name with every other: the work of
// reading keys, devices and properties grows as n log n, not n squared. Counted in name
// comparisons rather than timed; thirty-two times the names may take at most a hundred
// times the comparisons (n log n gives about 47, n squared 1024).
TEST(SimMachineReaderTest, ManyNamesReadInNearLinearWork) {
  // Builds one file with count registry keys, device names and properties of a single WMI object,
  // and returns the comparisons spent on reading it. The three groups are measured together, and
  // quadratic growth in one of them is enough to break the bound.
  const auto comparisonsFor = [](int count) {
    std::string registry, devices, properties;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      // B occurs in every key and is no duplicate, because value names have to be unique only
      // within their own key. The comma goes before each entry but the first, since JSON allows no
      // trailing one.
      registry += (i ? "," : "") + std::string("\"SOFTWARE\\\\K") + n + "\": {\"A" + n + "\": {\"dword\": 1}, \"B\": {\"sz\": \"x\"}}";
      devices += (i ? "," : "") + std::string("\"\\\\\\\\.\\\\PhysicalDrive") + n + "\": {}";
      properties += (i ? "," : "") + std::string("\"P") + n + "\": {\"int\": 1}";
    }
    const std::string text = "{\"registry\": {" + registry + "}, \"devices\": {" + devices +
                             "}, \"wmi\": {\"queries\": {\"q\": {\"objects\": [{" + properties + "}]}}}}";
    // The counter is not reset between runs, so the reading from before the parse is subtracted
    // afterwards.
    const std::uint64_t before = json::NameSet::Comparisons();
    const MachineResult result = ParseMachine(text);
    EXPECT_TRUE(result.machine.has_value()) << result.error;
    // Confirms that the keys were really read: a reader that dropped entries would also need few
    // comparisons.
    if (result.machine) EXPECT_EQ(static_cast<std::size_t>(count), result.machine->registry.size());
    return json::NameSet::Comparisons() - before;
  };
  const std::uint64_t small = comparisonsFor(2000);
  const std::uint64_t large = comparisonsFor(64000);
  // Zero would mean that the names no longer pass through the counter, and the bound below would
  // measure nothing.
  EXPECT_GT(small, 0u);
  EXPECT_LT(large, 100 * small) << small << " comparisons for 2000 names of each kind, " << large << " for 64000";
}

}  // namespace
}  // namespace vornel::sim
