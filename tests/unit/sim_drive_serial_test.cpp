// The collector's disk-serial and BIOS-serial operations over simulated machines, where the
// exports cannot show them: the results of ReadDriveSerial and ReadBiosSerial beside their
// texts, the three drive texts each method leaves, and calls from several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "collector/hardware_collector.h"
#include "platform/sim/sim.h"
#include "wmi/wmi_snapshot.h"

namespace vornel {
namespace {

// The WMI snapshot outlives a single collector and machine, so it is reset on both sides of each
// test; otherwise one simulated machine's answers could reach the next test.
class SimDriveSerialTest : public ::testing::Test {
 protected:
  void SetUp() override { WmiResetSnapshot(); }
  void TearDown() override { WmiResetSnapshot(); }

  static sim::Machine MachineFrom(const std::string& json) {
    sim::MachineResult result = sim::ParseMachine(json);
    // ASSERT_TRUE cannot be used in a function that returns a value. A bad description is
    // therefore reported with the parser's error, and the test goes on with a default machine
    // instead of dereferencing an empty optional.
    EXPECT_TRUE(result.machine.has_value()) << result.error;
    return result.machine ? *result.machine : sim::Machine{};
  }
};

// The two sources carry different serials, so the text shows which one answered.
const char kSmartDrive[] = R"({"devices": {"\\\\.\\PhysicalDrive0": {
  "smartVersion": {"ok": true, "deviceMap": 1},
  "identify": {"serial": "  WD-WCAV12345678", "model": "EXAMPLE DISK", "revision": "01.01A01"},
  "storageQuery": {"ok": true, "serial": "3132333435363738"}}}})";

TEST_F(SimDriveSerialTest, DriveSerialIsDeliveredUntrimmedWithTheDriveTexts) {
  sim::ScopedMachine machine(MachineFrom(kSmartDrive));
  CHardwareCollector collector;
  std::string serial;
  EXPECT_EQ(collector.ReadDriveSerial(serial), 1);
  EXPECT_EQ(serial, "  WD-WCAV12345678");
  EXPECT_STREQ(collector.DriveModel(), "EXAMPLE DISK");
  EXPECT_STREQ(collector.DriveRevision(), "01.01A01");
  std::string hdd;
  // ReadHddInfo trims the two leading spaces that ReadDriveSerial keeps.
  EXPECT_EQ(collector.ReadHddInfo(hdd), 1);
  EXPECT_EQ(hdd, "WD-WCAV12345678");
}

TEST_F(SimDriveSerialTest, TheDescriptorSetsOnlyTheSerialText) {
  sim::ScopedMachine machine(MachineFrom(kSmartDrive));
  CHardwareCollector collector;
  ASSERT_EQ(collector.IdentifyDriveSmart(), 1);
  EXPECT_TRUE(collector.QueryDriveSerialProperty());
  // The descriptor serial is hex text whose characters are swapped in pairs: 31 32 33 34 reads as
  // 1234 and becomes 2143.
  EXPECT_STREQ(collector.DriveSerial(), "21436587");
  EXPECT_STREQ(collector.DriveModel(), "EXAMPLE DISK");  // as SMART left it
  EXPECT_STREQ(collector.DriveRevision(), "01.01A01");
}

TEST_F(SimDriveSerialTest, NoSourceAnswersZeroWithEightZeros) {
  sim::ScopedMachine machine(MachineFrom("{}"));
  CHardwareCollector collector;
  // The initial text proves that the output is overwritten even when the result is 0.
  std::string serial = "unchanged";
  EXPECT_EQ(collector.ReadDriveSerial(serial), 0);
  EXPECT_EQ(serial, "00000000");
  // The zeros go only to the caller; the collector's own serial text stays empty.
  EXPECT_STREQ(collector.DriveSerial(), "");
  std::string hdd;
  EXPECT_EQ(collector.ReadHddInfo(hdd), 1);
  EXPECT_EQ(hdd, "00000000");
}

// An empty identify serial still counts as an answer: the result is 1 and the zeros are not used.
// Trimming the single space then leaves an empty string.
TEST_F(SimDriveSerialTest, SpacesOnlyAnswerOneSpace) {
  sim::ScopedMachine machine(MachineFrom(R"({"devices": {"\\\\.\\PhysicalDrive0": {
    "smartVersion": {"ok": true}, "identify": {"serial": ""}}}})"));
  CHardwareCollector collector;
  std::string serial;
  EXPECT_EQ(collector.ReadDriveSerial(serial), 1);
  EXPECT_EQ(serial, " ");
  EXPECT_EQ(collector.ReadHddInfo(serial), 1);
  EXPECT_EQ(serial, "");
}

// The zeros are the same in both cases, so only the result separates a refusal (0) from a readable
// area without a signature (1). A signature with no serial text behind it keeps its trailing
// hyphen.
TEST_F(SimDriveSerialTest, BiosSerialResultsTellARefusedAreaFromAnAreaWithoutSignature) {
  const struct {
    const char* machine;
    int result;
    const char* text;
  } cases[] = {
      {R"({"physicalMemory": {"readable": true}})", 1, "000000000000000000000000000000"},
      {R"({"physicalMemory": {"readable": false}})", 0, "000000000000000000000000000000"},
      {R"({"physicalMemory": {"readable": true, "writes": [{"address": "0xF0000", "text": "Award Modular BIOS"}]}})", 1,
       "Award Modular BIOS-"},
      {R"({"platform": 1, "physicalMemory": {"readable": true}})", 1, "000000000000000000000000000000"},
      {R"({"platform": 1, "descriptorTables": {"ldtFree": false}, "physicalMemory": {"readable": true}})", 0,
       "000000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    // SetUp runs once per test, not once per case, so each new machine needs its own reset.
    WmiResetSnapshot();
    sim::ScopedMachine machine(MachineFrom(c.machine));
    CHardwareCollector collector;
    std::string text;
    EXPECT_EQ(collector.ReadBiosSerial(text), c.result) << c.machine;
    EXPECT_EQ(text, c.text) << c.machine;
  }
}

TEST_F(SimDriveSerialTest, CallsFromSeveralThreadsEachGetTheirOwnTexts) {
  sim::ScopedMachine machine(MachineFrom(R"({"devices": {
    "\\\\.\\PhysicalDrive0": {"smartVersion": {"ok": true}, "identify": {"serial": "SERIAL-A", "model": "MODEL-A"}}},
    "physicalMemory": {"readable": true, "writes": [{"address": "0xFE000", "text": "Award Modular BIOS"},
                                                    {"address": "0xFEC71", "text": "SN-42"}]}})"));
  std::vector<std::thread> threads;
  // Each thread writes only its own element and the vector never grows, so the counters need no
  // lock.
  std::vector<int> wrong(8, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // The index is captured by value because the loop changes it while threads run.
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 50; ++i) {
        CHardwareCollector collector;
        std::string serial, bios;
        collector.ReadDriveSerial(serial);
        collector.ReadBiosSerial(bios);
        // The std::string conversion makes this compare characters; two plain pointers would
        // compare addresses.
        if (serial != "SERIAL-A" || std::string(collector.DriveModel()) != "MODEL-A" ||
            bios != "Award Modular BIOS-SN-42") {
          ++wrong[t];
        }
      }
    });
  }
  // Joining comes before the counters are read and before the machine and vector that the threads
  // use go out of scope.
  for (std::thread& thread : threads) thread.join();
  for (const int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
}  // namespace vornel
