// The companion library as the library meets it on a simulated machine: where it is looked
// for, one load and one release per question, answers of every shape, and the exports that
// take their text from it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/identity_plugin.h"
#include "platform/sim/sim.h"
#include "vornel/vornel.h"

namespace vornel {
namespace {

// Writes each byte as two lowercase digits, high half first, so ";" (0x3B) becomes "3b".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a plain char above 0x7F may be negative, and the shift below would
  // then index before the digit table.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// The companion's answer as exact bytes, so that any text can be given.
std::string MachineWithAnswer(const std::string& answer, const std::string& more = "") {
  // The quote and two braces after the digits close the answer and the plugin object, so `more`
  // lands at the top level of the machine and must begin with a comma. For "a;b" the result is
  // {"plugin": {"answer": {"hex": "613b62"}}}.
  return R"({"plugin": {"answer": {"hex": ")" + Hex(answer) + R"("}})" + more + "}";
}

// Installs a machine for the test's scope and keeps the library operations it traces.
class TracedMachine {
 public:
  // A bad description is recorded as a failure, but EXPECT_TRUE does not leave the constructor.
  // The empty machine is parsed instead, so that there is something to dereference when the scope
  // is set up.
  explicit TracedMachine(const std::string& json) {
    sim::MachineResult parsed = sim::ParseMachine(json);
    EXPECT_TRUE(parsed.machine) << parsed.error;
    if (!parsed.machine) parsed = sim::ParseMachine("{}");
    // The callback keeps `this` and appends to m_lines for as long as the scope lives, so the
    // object has to stay where it was constructed.
    m_scope.emplace(std::move(*parsed.machine), [this](const std::string& line) {
      for (const char* op : {"LoadLibraryA", "GetProcAddress", "FreeLibrary"})
        if (line.find(std::string("\"op\":\"") + op + "\"") != std::string::npos) m_lines.push_back(line);
    });
  }
  // The traced library operations, in order.
  const std::vector<std::string>& Lines() {
    // Flushing first lets the callback receive pending lines before the vector is read. The
    // returned reference is to the live vector, so later operations add to it, and references to
    // its elements may become invalid.
    sim::FlushTrace();
    return m_lines;
  }
  // Counts attempts, not successes: the "ok" part of the line is ignored. The name check leaves
  // out loads of other libraries.
  int CompanionLoads() {
    int count = 0;
    for (const std::string& line : Lines())
      count += line.find("\"op\":\"LoadLibraryA\"") != std::string::npos && line.find("Ostrevi") != std::string::npos;
    return count;
  }
  int CompanionFrees() {
    int count = 0;
    for (const std::string& line : Lines())
      count += line.find("\"op\":\"FreeLibrary\"") != std::string::npos && line.find("Ostrevi") != std::string::npos;
    return count;
  }
  // Counts an operation for whichever library it concerns. The quotes around the name make the
  // match exact.
  int Count(const std::string& op) {
    int count = 0;
    for (const std::string& line : Lines()) count += line.find("\"op\":\"" + op + "\"") != std::string::npos;
    return count;
  }

 private:
  // Declared before m_scope on purpose: members are destroyed in reverse order, so the scope
  // holding the callback goes while the vector it writes to still exists.
  std::vector<std::string> m_lines;
  std::optional<sim::ScopedMachine> m_scope;
};

bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

TEST(PluginQuery, LoadsTheCompanionBesideTheLibraryOnceAndReleasesIt) {
  TracedMachine machine(MachineWithAnswer("a;b;00-1A-2B-3C-4D-5E;S123;e"));
  std::string text = "previous";
  EXPECT_EQ(QueryIdentityPlugin(text, kPluginFieldMacList), 1);
  EXPECT_EQ(text, "00-1A-2B-3C-4D-5E");
  const auto& lines = machine.Lines();
  // ASSERT rather than EXPECT, because the checks below index three elements.
  ASSERT_EQ(lines.size(), 3u);
  // The trace line is JSON text, so each backslash of the path appears doubled in it, and the raw
  // string has to match that.
  EXPECT_TRUE(Has(lines[0], R"("op":"LoadLibraryA","name":"C:\\HOST\\Ostrevi.dll")") && Has(lines[0], R"("ok":true)"))
      << lines[0];
  EXPECT_TRUE(Has(lines[1], R"("op":"GetProcAddress")") && Has(lines[1], R"("name":"Ostrevi")") &&
              Has(lines[1], R"("ok":true)"))
      << lines[1];
  EXPECT_TRUE(Has(lines[2], R"("op":"FreeLibrary")") && Has(lines[2], "Ostrevi.dll")) << lines[2];
  EXPECT_EQ(sim::CountOpenResources().libraries, 0);

  // A second question on the same machine loads and releases again, which brings the running
  // totals to 2.
  EXPECT_EQ(QueryIdentityPlugin(text, kPluginFieldDiskSerial), 1);
  EXPECT_EQ(text, "S123");
  EXPECT_EQ(machine.Count("LoadLibraryA"), 2);
  EXPECT_EQ(machine.Count("FreeLibrary"), 2);
}

struct PlaceCase {
  const char* name;
  std::string machine;
  int expectedResult;
  std::vector<std::string> expectedLoads;  // the paths LoadLibraryA is asked for, in order
};

class PluginPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PluginPlace, LooksOnlyBesideTheLibraryThenBesideTheHost) {
  const PlaceCase& c = GetParam();
  TracedMachine machine(c.machine);
  std::string text = "previous";
  EXPECT_EQ(QueryIdentityPlugin(text, kPluginFieldDiskSerial), c.expectedResult);
  // "disk" is the fourth field of kAnswer. When no companion is found, the caller's text must keep
  // its earlier value.
  EXPECT_EQ(text, c.expectedResult == 1 ? "disk" : "previous");
  std::vector<std::string> loads;
  for (const std::string& line : machine.Lines())
    if (Has(line, R"("op":"LoadLibraryA")")) loads.push_back(line);
  ASSERT_EQ(loads.size(), c.expectedLoads.size());
  for (std::size_t i = 0; i < loads.size(); ++i)
    EXPECT_TRUE(Has(loads[i], R"("name":")" + c.expectedLoads[i] + "\"")) << loads[i];
  // A failed load gives nothing to release: BesideTheHost makes two load attempts but expects one
  // FreeLibrary.
  EXPECT_EQ(machine.Count("FreeLibrary"), c.expectedResult == 1 ? 1 : 0);
  EXPECT_EQ(sim::CountOpenResources().libraries, 0);
}

// Has to be defined before kPlaceCases, which concatenates it while being initialized; within one
// source file that happens in order of definition.
const std::string kAnswer = R"("answer": "m;n;mac;disk;e")";

// The second path is expected only when the first load fails, and a null directory is left out of
// the search. A plugin entry without "directory" is found beside the library, as
// BesideTheLibraryComesFirst shows. The paths are written with doubled backslashes to match the
// trace.
const PlaceCase kPlaceCases[] = {
    {"NoCompanion", "{}", 0, {R"(C:\\HOST\\Ostrevi.dll)"}},
    {"BesideTheHost",
     R"({"libraryDirectory": "C:\\LIB\\", "hostDirectory": "C:\\APP\\", "plugin": {"directory": "C:\\APP\\", )" + kAnswer +
         "}}",
     1, {R"(C:\\LIB\\Ostrevi.dll)", R"(C:\\APP\\Ostrevi.dll)"}},
    {"BesideTheLibraryComesFirst",
     R"({"libraryDirectory": "C:\\LIB\\", "hostDirectory": "C:\\APP\\", "plugin": {)" + kAnswer + "}}", 1,
     {R"(C:\\LIB\\Ostrevi.dll)"}},
    {"ElsewhereIsNotLoaded",
     R"({"libraryDirectory": "C:\\LIB\\", "hostDirectory": "C:\\APP\\", "plugin": {"directory": "C:\\WORK\\", )" +
         kAnswer + "}}",
     0, {R"(C:\\LIB\\Ostrevi.dll)", R"(C:\\APP\\Ostrevi.dll)"}},
    {"LibraryDirectoryUnknown",
     R"({"libraryDirectory": null, "hostDirectory": "C:\\APP\\", "plugin": {"directory": "C:\\APP\\", )" + kAnswer + "}}",
     1, {R"(C:\\APP\\Ostrevi.dll)"}},
    {"NeitherDirectoryKnown", R"({"libraryDirectory": null, "hostDirectory": null, "plugin": {)" + kAnswer + "}}", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Places, PluginPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// The load succeeds and an answer is configured, yet without the entry point the result is 0 and
// the text stays. The release must happen on this early way out too.
TEST(PluginQuery, MissingEntryStillReleasesTheCompanion) {
  TracedMachine machine(R"({"plugin": {"entry": false, "answer": "a;b;c;d;e"}})");
  std::string text = "previous";
  EXPECT_EQ(QueryIdentityPlugin(text, kPluginFieldMacList), 0);
  EXPECT_EQ(text, "previous");
  EXPECT_EQ(machine.Count("LoadLibraryA"), 1);
  EXPECT_EQ(machine.Count("FreeLibrary"), 1);
  EXPECT_EQ(sim::CountOpenResources().libraries, 0);
}

struct SimAnswerCase {
  std::string answer;
  int field;
  int expectedResult;
  std::string expectedText;
};

TEST(PluginQuery, AnswersOfEveryShapeThroughTheCompanion) {
  // The prefix takes 8 bytes, the run of D 3990 and ";e" 2, which fills the answer buffer exactly.
  // Reading must therefore stop at the buffer's size.
  const std::string full = "a;b;MAC;" + std::string(3990, 'D') + ";e";  // 4000 bytes, no terminator
  const SimAnswerCase cases[] = {
      {"a;b;00-1A-2B-3C-4D-5E;S123;e", 3, 1, "00-1A-2B-3C-4D-5E"},
      {"a;b;00-1A-2B-3C-4D-5E;S123;e", 4, 1, "S123"},
      {"a;b; ;S123;e", 3, 0, ""},
      {"a;b; ;S123;e", 4, 1, "S123"},
      {"a;;mac;disk;e", 3, 1, "mac"},
      {"a;;;disk;e", 3, 0, "previous"},
      {"a;;;disk;e", 4, 0, "previous"},
      {";b;c;d;e;f", 3, 1, "d"},
      {"a;b;c;d;e;f;g", 4, 1, "d"},
      {"", 3, 0, "previous"},
      {full, 4, 1, std::string(3990, 'D')},
      {full, 3, 1, "MAC"},
  };
  for (const SimAnswerCase& c : cases) {
    // Guards the longest case: if the buffer size changed, that text would no longer fill it
    // exactly.
    ASSERT_EQ(full.size(), kPluginAnswerSize);
    // A new machine for each case starts the trace afresh, so one release is expected every time,
    // including for answers that give no field.
    TracedMachine machine(MachineWithAnswer(c.answer));
    std::string text = "previous";
    EXPECT_EQ(QueryIdentityPlugin(text, c.field), c.expectedResult) << c.answer.substr(0, 40) << " field " << c.field;
    EXPECT_EQ(text, c.expectedText) << c.answer.substr(0, 40) << " field " << c.field;
    EXPECT_EQ(machine.Count("FreeLibrary"), 1);
  }
}

// Takes the text by the returned length, not by a terminator, so a wrong length shows up as
// missing or extra 0x55 filler. The export must not return a negative number, which the cast would
// turn into a huge size.
std::string CallText(std::int32_t (*call)(char*, std::int32_t)) {
  std::vector<char> buffer(8192, '\x55');
  const std::int32_t length = call(buffer.data(), static_cast<std::int32_t>(buffer.size()));
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// These two wrappers fix the third argument, since CallText accepts only functions of a buffer and
// a size.
std::int32_t MacInfo(char* buffer, std::int32_t size) { return DLL_VN_GetMACInfo(buffer, size, 0xF7); }
std::int32_t MacInfoNoKinds(char* buffer, std::int32_t size) { return DLL_VN_GetMACInfo(buffer, size, 0); }

TEST(PluginExports, MacAndDiskExportsAnswerWithTheCompanionsFields) {
  TracedMachine machine(MachineWithAnswer("a;b;00-1A-2B-3C-4D-5E;S=123 ;e"));
  EXPECT_EQ(CallText(DLL_VN_GetHDDInfo), "S=123 ");  // used as given, not cleaned
  EXPECT_EQ(CallText(MacInfo), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(CallText(MacInfoNoKinds), "00-1A-2B-3C-4D-5E");
  // Three exports were called and each asked the companion anew; no answer is carried from one
  // call to the next.
  EXPECT_EQ(machine.CompanionLoads(), 3);
  EXPECT_EQ(machine.Count("FreeLibrary"), 3);
}

// A third field of one space counts as no answer, so the MAC text comes from the library itself,
// while the fourth field of the same answer still supplies the disk serial.
TEST(PluginExports, SingleSpaceFieldLeavesTheMacListToTheLibrary) {
  TracedMachine machine(MachineWithAnswer("a;b; ;S123;e"));
  EXPECT_EQ(CallText(MacInfo), "LimitsOfAuthority");
  EXPECT_EQ(CallText(DLL_VN_GetHDDInfo), "S123");
}

// The MAC piece of the summary comes from the operational adapter here, so the companion is
// asked only for the disk serial and the MAC list.
TEST(PluginExports, HardwareAsksTheCompanionTwice) {
  TracedMachine machine(MachineWithAnswer(
      "a;b;00-1A-2B-3C-4D-5E;S123;e",
      R"(, "adaptersAddresses": {"adapters": [{"operStatus": 1, "address": "0a0b0c0d0e0f"}]})"));
  std::vector<char> summary(VORNEL_HARDWARE_TEXT_MAX), hdd(VORNEL_HARDWARE_TEXT_MAX, '\0'), mac(VORNEL_HARDWARE_TEXT_MAX, '\0');
  const HardwareTextLengths lengths = DLL_VN_GetHardware(summary.data(), hdd.data(), mac.data());
  EXPECT_EQ(std::string(hdd.data(), static_cast<std::size_t>(lengths.hddLength)), "S123");
  EXPECT_EQ(std::string(mac.data(), static_cast<std::size_t>(lengths.macLength)), "00-1A-2B-3C-4D-5E");
  // Counted by companion name, so loads of other libraries during the call cannot disturb the
  // number.
  EXPECT_EQ(machine.CompanionLoads(), 2);
  EXPECT_EQ(machine.CompanionFrees(), 2);
  EXPECT_EQ(sim::CountOpenResources().libraries, 0);
}

}  // namespace
}  // namespace vornel
