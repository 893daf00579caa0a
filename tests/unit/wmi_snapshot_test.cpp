// The snapshot's lifecycle over the simulated machine: one connection and one catalogue run
// per process once loaded, a new full attempt at every request while the connection fails,
// a refused query leaving every value empty for good, and COM left exactly when entered.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "wmi/wmi_connection.h"
#include "wmi/wmi_getters.h"
#include "wmi_sim_test_support.h"

namespace vornel {
namespace {

using namespace wmi_test;

void ExpectNothingHeld() {
  const sim::OpenResources open = sim::CountOpenResources();
  EXPECT_EQ(open.wmiInterfaces, 0);
  EXPECT_EQ(open.comEntries, 0);
  EXPECT_EQ(open.comUnbalanced, 0);
}

// Every getter's result and outputs, so a test can compare whole rounds of requests.
struct GetterRound {
  std::int32_t results[8] = {};
  std::string texts[9];
};

GetterRound AskEveryGetter() {
  GetterRound round;
  for (std::string& text : round.texts) text = "untouched";
  round.results[0] = WmiGetMacAddresses(round.texts[0], round.texts[1]);
  round.results[1] = WmiGetDiskSerial(round.texts[2]);
  round.results[2] = WmiGetBiosSerial(round.texts[3]);
  round.results[3] = WmiGetBiosReleaseDate(round.texts[4]);
  round.results[4] = WmiGetIpAddress(round.texts[5]);
  round.results[5] = WmiGetCpuName(round.texts[6]);
  round.results[6] = WmiGetProcessorId(round.texts[7]);
  round.results[7] = WmiGetComputerName(round.texts[8]);
  return round;
}

TEST(WmiSnapshotTest, OneConnectionAndOneCatalogueRunForAnyNumberOfRequests) {
  TracedMachine machine(WmiMachine(FullAnswers()));
  for (int i = 0; i < 5; ++i) {
    const GetterRound round = AskEveryGetter();
    for (const std::int32_t result : round.results) EXPECT_EQ(result, 0);
    EXPECT_EQ(round.texts[0], "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(round.texts[1], "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(round.texts[2], "  WD-WCAV12345678");
    EXPECT_EQ(round.texts[3], "BIOS-SN-1");
    EXPECT_EQ(round.texts[4], "20190522000000.000000+000");
    EXPECT_EQ(round.texts[5], "192.168.1.20");
    EXPECT_EQ(round.texts[6], "Example CPU 3.0GHz");
    EXPECT_EQ(round.texts[7], "BFEBFBFF000906EA");
    EXPECT_EQ(round.texts[8], "WMI-HOST");
  }
  std::vector<std::string> values;
  EXPECT_EQ(WmiGetValues(WMI_MANUFACTURER | WMI_MODEL, values), 0);
  EXPECT_EQ(values, (std::vector<std::string>{"Example Inc.", "Model 9"}));

  EXPECT_EQ(machine.Count("CoInitializeEx"), 1);
  EXPECT_EQ(machine.Count("CoInitializeSecurity"), 1);
  EXPECT_EQ(machine.Count("CoCreateInstance"), 1);
  EXPECT_EQ(machine.Count("ConnectServer"), 1);
  EXPECT_EQ(machine.Count("CoSetProxyBlanket"), 1);
  EXPECT_EQ(machine.Count("CoUninitialize"), 1);
  EXPECT_EQ(machine.Queries(), (std::vector<std::string>{kAdapterQuery, kBiosQuery,
                                                         ConfigurationQuery("00:1A:2B:3C:4D:5E"), kProcessorQuery,
                                                         kSystemQuery, kComputerQuery, kDiskQuery}));
  ExpectNothingHeld();
}

TEST(WmiSnapshotTest, ConnectionOrderAndCoUninitializeLast) {
  TracedMachine machine(WmiMachine(FullAnswers()));
  std::string text;
  ASSERT_EQ(WmiGetComputerName(text), 0);
  std::vector<std::string> ops;
  for (const std::string& line : machine.Lines()) {
    const std::size_t at = line.find("\"op\":\"");
    if (at != std::string::npos) ops.push_back(line.substr(at + 6, line.find('"', at + 6) - at - 6));
  }
  std::vector<std::string> connection;
  for (const std::string& op : ops) {
    if (op != "Next" && op != "ExecQuery" && op != "Get" && op != "Release") connection.push_back(op);
  }
  EXPECT_EQ(connection, (std::vector<std::string>{"CoInitializeEx", "CoInitializeSecurity", "CoCreateInstance",
                                                  "ConnectServer", "CoSetProxyBlanket", "CoUninitialize"}));
  // The last query's enumerator, then services, then locator, then COM is left.
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(ops.end() - 4, ops.end()),
            (std::vector<std::string>{"Release", "Release", "Release", "CoUninitialize"}));
}

// Each stage that can fail: every request makes a whole new attempt, gives back what it got
// and leaves COM again; nothing is delivered and nothing is queried.
TEST(WmiSnapshotTest, FailedConnectionIsRetriedFromTheStartAtEveryRequest) {
  struct Case {
    const char* stage;
    int locators;  // CoCreateInstance lines per attempt
    int connects;
    int blankets;
  };
  const Case cases[] = {
      {"CoCreateInstance", 1, 0, 0},
      {"ConnectServer", 1, 1, 0},
      {"NoServices", 1, 1, 0},
      {"CoSetProxyBlanket", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    TracedMachine machine("{\"wmi\":{\"connect\":\"" + std::string(c.stage) + "\",\"queries\":{" +
                          FullAnswers()[1] + "}}}");
    constexpr int kRequests = 3;
    for (int i = 0; i < kRequests; ++i) {
      std::vector<std::string> values;
      EXPECT_EQ(WmiGetValues(WMI_BIOS_SERIAL, values), -1);
      EXPECT_TRUE(values.empty());
      std::string text = "untouched";
      EXPECT_EQ(WmiGetBiosSerial(text), -2);
      EXPECT_EQ(text, "untouched");
      std::string mac = "a", list = "b";
      EXPECT_EQ(WmiGetMacAddresses(mac, list), -2);
      EXPECT_EQ(mac + list, "ab");
    }
    const int attempts = 3 * kRequests;
    EXPECT_EQ(machine.Count("CoInitializeEx"), attempts);
    EXPECT_EQ(machine.Count("CoInitializeSecurity"), attempts);
    EXPECT_EQ(machine.Count("CoUninitialize"), attempts);
    EXPECT_EQ(machine.Count("CoCreateInstance"), attempts * c.locators);
    EXPECT_EQ(machine.Count("ConnectServer"), attempts * c.connects);
    EXPECT_EQ(machine.Count("CoSetProxyBlanket"), attempts * c.blankets);
    EXPECT_EQ(machine.Count("ExecQuery"), 0);
    ExpectNothingHeld();
  }
}

TEST(WmiSnapshotTest, LoadsOnceTheConnectionSucceeds) {
  TracedMachine machine(WmiMachine(FullAnswers(), ",\"connectFailuresFirst\":2"));
  std::string text = "untouched";
  EXPECT_EQ(WmiGetProcessorId(text), -2);
  EXPECT_EQ(WmiGetProcessorId(text), -2);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(machine.Count("ExecQuery"), 0);
  EXPECT_EQ(WmiGetProcessorId(text), 0);
  EXPECT_EQ(text, "BFEBFBFF000906EA");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(AskEveryGetter().results[7], 0);
  EXPECT_EQ(machine.Count("ConnectServer"), 3);
  EXPECT_EQ(machine.Count("ConnectServer", "\"hr\":0"), 1);
  EXPECT_EQ(machine.Count("ExecQuery"), 7);
  EXPECT_EQ(machine.Count("CoInitializeEx"), 3);
  EXPECT_EQ(machine.Count("CoUninitialize"), 3);
  ExpectNothingHeld();
}

// A thread already in the multithreaded apartment: CoInitializeEx fails, the load goes on,
// and COM is not left (nothing was entered).
TEST(WmiSnapshotTest, ThreadInAnotherApartmentLoadsWithoutLeavingCom) {
  std::string answers;
  for (const std::string& answer : FullAnswers()) answers += (answers.empty() ? "" : ",") + answer;
  TracedMachine mta("{\"wmi\":{\"connect\":\"CoInitializeEx\",\"queries\":{" + answers + "}}}");
  std::string text;
  EXPECT_EQ(WmiGetComputerName(text), 0);
  EXPECT_EQ(text, "WMI-HOST");
  EXPECT_EQ(WmiGetComputerName(text), 0);
  EXPECT_EQ(mta.Count("CoInitializeEx"), 1);
  EXPECT_EQ(mta.Count("CoUninitialize"), 0);
  EXPECT_EQ(mta.Count("ExecQuery"), 7);
  ExpectNothingHeld();
}

// Refusing any one of the seven queries (or answering it without an enumerator) ends the
// load with every slot empty: -3 from every getter for good, no second connection.
TEST(WmiSnapshotTest, RefusedQueryLeavesEveryValueEmptyForGood) {
  const std::vector<std::string> answers = FullAnswers();
  const std::vector<std::string> texts = {kAdapterQuery,   kBiosQuery,   ConfigurationQuery("00:1A:2B:3C:4D:5E"),
                                          kProcessorQuery, kSystemQuery, kComputerQuery,
                                          kDiskQuery};
  for (const char* failure : {"\"refuse\":\"0x80041017\"", "\"noEnumerator\":true"}) {
    for (std::size_t refused = 0; refused < texts.size(); ++refused) {
      SCOPED_TRACE(texts[refused] + " " + failure);
      std::vector<std::string> machineAnswers = answers;
      machineAnswers[refused] = Quoted(texts[refused]) + ":{" + failure + "}";
      TracedMachine machine(WmiMachine(machineAnswers));
      for (int i = 0; i < 3; ++i) {
        const GetterRound round = AskEveryGetter();
        for (const std::int32_t result : round.results) EXPECT_EQ(result, -3);
        for (const std::string& text : round.texts) EXPECT_EQ(text, "untouched");
      }
      std::vector<std::string> values;
      EXPECT_EQ(WmiGetValues(0x7FF, values), -3);
      EXPECT_EQ(values, std::vector<std::string>(11));
      EXPECT_EQ(machine.Count("ConnectServer"), 1);
      // The run stops at the refused query.
      EXPECT_EQ(machine.Queries(), std::vector<std::string>(texts.begin(), texts.begin() + refused + 1));
      EXPECT_EQ(machine.Count("CoUninitialize"), 1);
      ExpectNothingHeld();
    }
  }
}

TEST(WmiSnapshotTest, NoFlagsLoadsAndAnswersZero) {
  TracedMachine machine(WmiMachine(FullAnswers()));
  std::vector<std::string> values;
  EXPECT_EQ(WmiGetValues(0, values), 0);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(machine.Count("ExecQuery"), 7);
  // Bits above the eleven slots mean nothing.
  EXPECT_EQ(WmiGetValues(0xFFFFF800u, values), 0);
  EXPECT_TRUE(values.empty());
}

TEST(WmiSnapshotTest, ValuesStayWhenTheMachineChangesAfterTheLoad) {
  TracedMachine machine(WmiMachine(FullAnswers()));
  std::string text;
  ASSERT_EQ(WmiGetCpuName(text), 0);
  // A different machine under the same process: the snapshot is not read again.
  auto changed = sim::ParseMachine(WmiMachine(
      {Answer(kProcessorQuery, {R"({"name":{"text":"Other CPU"},"processorid":{"text":"0000000000000001"}})"})}));
  ASSERT_TRUE(changed.machine) << changed.error;
  int connects = 0;
  sim::Install(std::move(*changed.machine), [&connects](const std::string& line) {
    if (line.find("\"op\":\"ConnectServer\"") != std::string::npos) ++connects;
  });
  EXPECT_EQ(WmiGetCpuName(text), 0);
  EXPECT_EQ(text, "Example CPU 3.0GHz");
  EXPECT_EQ(connects, 0);
}

// Values longer than their slots are cut to 51 or 259 bytes of text.
TEST(WmiSnapshotTest, LongValuesAreCutToTheirSlots) {
  const std::string longText(400, 'x');
  TracedMachine machine(WmiMachine({
      Answer(kProcessorQuery, {"{\"name\":" + Text(longText) + ",\"processorid\":" + Text(longText) + "}"}),
      Answer(kSystemQuery, {"{\"csname\":" + Text(longText) + "}"}),
      Answer(kComputerQuery, {"{\"manufacturer\":" + Text(longText) + ",\"model\":" + Text(longText) + "}"}),
  }));
  std::vector<std::string> values;
  EXPECT_EQ(WmiGetValues(WMI_CPU_NAME | WMI_PROCESSOR_ID | WMI_COMPUTER_NAME | WMI_MANUFACTURER | WMI_MODEL, values),
            0);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0], std::string(51, 'x'));
  EXPECT_EQ(values[1], std::string(51, 'x'));
  EXPECT_EQ(values[2], std::string(259, 'x'));
  EXPECT_EQ(values[3], std::string(51, 'x'));
  EXPECT_EQ(values[4], std::string(259, 'x'));
}

// The MAC list is cut after its last whole entry that fits; other slots at their limit.
TEST(WmiSnapshotTest, MacListIsCutBetweenEntries) {
  const std::string mac = "00:1A:2B:3C:4D:5E";  // 17 bytes, 18 with its separator
  std::string fourteen = mac, fifteen;
  for (int i = 1; i < 14; ++i) fourteen += ";" + mac;
  fifteen = fourteen + ";" + mac;
  struct Case {
    const char* name;
    std::size_t slot;
    std::string value;
    std::string kept;
  };
  const Case cases[] = {
      {"fourteen entries fit (251 bytes)", 1, fourteen, fourteen},
      {"the fifteenth would end at 269: cut before its separator", 1, fifteen, fourteen},
      {"a separator just past the limit: the entry before it ends at the limit", 1,
       std::string(259, 'a') + ";" + mac, std::string(259, 'a')},
      {"one entry longer than the slot: cut at the limit", 1, std::string(300, 'a') + ";" + mac,
       std::string(259, 'a')},
      {"another slot of 259 is cut at its limit, separators or not", 8, fifteen, fifteen.substr(0, 259)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutToSlot(c.slot, c.value), c.kept);
  }
}

// A load that breaks off in the middle of the catalogue (the simulated machine throws from
// inside a property read, as a fault deep in a platform call would). Running out of memory
// counts as a finished load with every value empty; any other error leaves the snapshot
// unloaded with nothing held, and the next request makes a whole new connection instead of
// taking the released one as still open.
TEST(WmiSnapshotTest, LoadThatBreaksOffIsRetriedOrKeptAsTheErrorSays) {
  struct Case {
    const char* name;
    bool outOfMemory;
    std::int32_t firstResult;  // WmiGetCpuName at the request the load broke off
    std::int32_t laterResult;  // at the next request
    int connections;           // ConnectServer calls in all
  };
  const Case cases[] = {
      {"out of memory", true, -3, -3, 1},
      {"another error", false, -2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WmiResetSnapshot();
    auto parsed = sim::ParseMachine(WmiMachine(FullAnswers()));
    ASSERT_TRUE(parsed.machine) << parsed.error;
    bool armed = true;
    int connects = 0;
    sim::Install(std::move(*parsed.machine), [&](const std::string& line) {
      if (line.find("\"op\":\"ConnectServer\"") != std::string::npos) ++connects;
      if (armed && line.find("\"op\":\"Get\"") != std::string::npos) {
        armed = false;
        if (c.outOfMemory) throw std::bad_alloc();
        throw std::runtime_error("fault inside a property read");
      }
    });
    std::string text = "untouched";
    EXPECT_EQ(WmiGetCpuName(text), c.firstResult);
    EXPECT_EQ(text, "untouched");
    ExpectNothingHeld();
    EXPECT_EQ(WmiGetCpuName(text), c.laterResult);
    EXPECT_EQ(WmiGetCpuName(text), c.laterResult);
    EXPECT_EQ(text, c.laterResult == 0 ? "Example CPU 3.0GHz" : "untouched");
    EXPECT_EQ(connects, c.connections);
    ExpectNothingHeld();
    sim::InstallDefault();
    WmiResetSnapshot();
  }
}

// The connection record after a load that found an interface missing (the last attempt's
// connection released, its status still 0): the next request connects afresh.
TEST(WmiSnapshotTest, ReleasedConnectionIsNeverTakenAsOpen) {
  TracedMachine machine(WmiMachine(FullAnswers(), ",\"connectFailuresFirst\":1"));
  std::string text;
  EXPECT_EQ(WmiGetCpuName(text), -2);
  TheWmiConnection().status = 0;  // as a released connection whose blanket answered 0 leaves it
  EXPECT_EQ(WmiGetCpuName(text), -2);
  EXPECT_EQ(TheWmiConnection().status, -1);
  EXPECT_EQ(WmiGetCpuName(text), 0);
  EXPECT_EQ(text, "Example CPU 3.0GHz");
  EXPECT_EQ(machine.Count("ConnectServer"), 2);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vornel
