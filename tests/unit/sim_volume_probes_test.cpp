// The volume and partition probes over simulated machines: the system volume's serial text
// and label, the partition text, the system drive letter and the last fixed drive's serial.
#include <gtest/gtest.h>

#include <string>

#include "collector/hardware_collector.h"
#include "platform/sim/sim.h"

namespace vornel {
namespace {

sim::Machine MachineFrom(const std::string& json) {
  sim::MachineResult result = sim::ParseMachine(json);
  EXPECT_TRUE(result.machine.has_value()) << result.error;
  return result.machine ? *result.machine : sim::Machine{};
}

const char kSystemVolume[] = R"({"volumes": [{"root": "C:\\", "type": 3, "label": "System", "serial": "0x00ABCDEF",
                                              "fileSystem": "NTFS", "totalBytes": 500107862016}]})";

TEST(SimVolumeProbesTest, SystemVolumeSerialIsEightLowerCaseDigits) {
  sim::ScopedMachine machine(MachineFrom(kSystemVolume));
  CHardwareCollector collector;
  std::string serial = "unchanged", label = "unchanged";
  EXPECT_EQ(1, collector.ReadSystemVolumeInfo(serial, label));
  EXPECT_EQ("00abcdef", serial);
  EXPECT_EQ("System", label);
}

TEST(SimVolumeProbesTest, PartitionText) {
  const struct {
    const char* machine;
    const char* expected;
  } kCases[] = {
      {kSystemVolume, "C,NTFS,465"},  // 465.76 GiB, rounded down
      {R"({"volumes": [{"root": "C:\\", "fileSystem": "FAT32", "totalBytes": 1073741823}]})", "C,FAT32,0"},
      {R"({"volumes": [{"root": "C:\\", "fileSystem": "NTFS", "totalBytes": 1073741824}]})", "C,NTFS,1"},
      // The volume query fails: both commas stay around an empty file-system name.
      {R"({"volumes": [{"root": "C:\\", "totalBytes": 254476812288, "volumeInfoFails": true}]})", "C,,237"},
      // The size query fails: 0.
      {R"({"volumes": [{"root": "C:\\", "totalBytes": 254476812288, "freeSpaceFails": true}]})", "C,NTFS,0"},
      // Nine characters fit the 10-byte name buffer; ten do not, and the query fails as a whole.
      {R"({"volumes": [{"root": "C:\\", "fileSystem": "ABCDEFGHI", "totalBytes": 0}]})", "C,ABCDEFGHI,0"},
      {R"({"volumes": [{"root": "C:\\", "fileSystem": "ABCDEFGHIJ", "totalBytes": 2147483648}]})", "C,,2"},
  };
  for (const auto& c : kCases) {
    sim::ScopedMachine machine(MachineFrom(c.machine));
    CHardwareCollector collector;
    EXPECT_EQ(c.expected, collector.DescribePartition('C')) << c.machine;
  }
}

TEST(SimVolumeProbesTest, PartitionOfAnotherDriveAndOfNoDrive) {
  sim::ScopedMachine machine(MachineFrom(R"({"volumes": [{"root": "C:\\", "totalBytes": 0},
      {"root": "D:\\", "fileSystem": "FAT32", "totalBytes": 8589934592}]})"));
  CHardwareCollector collector;
  EXPECT_EQ("D,FAT32,8", collector.DescribePartition('D'));
  EXPECT_EQ("E,,0", collector.DescribePartition('E'));
}

TEST(SimVolumeProbesTest, SystemDriveLetterComesFromTheSystemDirectory) {
  {
    sim::ScopedMachine machine(MachineFrom(R"({"systemDirectory": "D:\\WINNT\\system32"})"));
    EXPECT_EQ('D', GetSystemDriveLetter());
  }
  {
    sim::ScopedMachine machine(MachineFrom(R"({"systemDirectory": null})"));
    EXPECT_EQ(' ', GetSystemDriveLetter());
  }
  EXPECT_EQ('C', GetSystemDriveLetter());  // the default machine
}

TEST(SimVolumeProbesTest, WithoutSystemDirectoryDriveCIsStillRead) {
  sim::ScopedMachine machine(MachineFrom(R"({"systemDirectory": null,
      "volumes": [{"root": "C:\\", "label": "Boot", "serial": 305419896}]})"));
  CHardwareCollector collector;
  std::string serial, label;
  EXPECT_EQ(1, collector.ReadSystemVolumeInfo(serial, label));
  EXPECT_EQ("12345678", serial);
  EXPECT_EQ("Boot", label);
}

TEST(SimVolumeProbesTest, SystemVolumeOnAnotherDrive) {
  sim::ScopedMachine machine(MachineFrom(R"({"systemDirectory": "E:\\WINDOWS\\system32",
      "volumes": [{"root": "C:\\", "serial": 1}, {"root": "E:\\", "serial": "0xFFFFFFFF", "label": ""}]})"));
  CHardwareCollector collector;
  std::string serial, label = "unchanged";
  EXPECT_EQ(1, collector.ReadSystemVolumeInfo(serial, label));
  EXPECT_EQ("ffffffff", serial);
  EXPECT_EQ("", label);
}

TEST(SimVolumeProbesTest, UnreadableSystemVolumeLeavesBothTexts) {
  const char* kMachines[] = {
      R"({"volumes": [{"root": "C:\\", "volumeInfoFails": true}]})",
      R"({})",  // no volume at all
  };
  for (const char* json : kMachines) {
    sim::ScopedMachine machine(MachineFrom(json));
    CHardwareCollector collector;
    std::string serial = "before", label = "before";
    EXPECT_EQ(0, collector.ReadSystemVolumeInfo(serial, label)) << json;
    EXPECT_EQ("before", serial);
    EXPECT_EQ("before", label);
  }
}

TEST(SimVolumeProbesTest, LabelMustFitTheSixtyFourByteBuffer) {
  // 63 characters and the terminator fit; 64 do not, so the call fails as on Windows.
  const std::string fits(63, 'L');
  {
    sim::ScopedMachine machine(MachineFrom(R"({"volumes": [{"root": "C:\\", "serial": 7, "label": ")" + fits + "\"}]}"));
    CHardwareCollector collector;
    std::string serial, label;
    EXPECT_EQ(1, collector.ReadSystemVolumeInfo(serial, label));
    EXPECT_EQ(fits, label);
  }
  {
    sim::ScopedMachine machine(
        MachineFrom(R"({"volumes": [{"root": "C:\\", "serial": 7, "label": ")" + fits + "M\"}]}"));
    CHardwareCollector collector;
    std::string serial = "before", label = "before";
    EXPECT_EQ(0, collector.ReadSystemVolumeInfo(serial, label));
    EXPECT_EQ("before", serial);
    EXPECT_EQ("before", label);
  }
}

TEST(SimVolumeProbesTest, LastFixedVolumeSerial) {
  const struct {
    const char* machine;
    std::uint32_t expected;
  } kCases[] = {
      // C fixed, D optical, E fixed: E, the last fixed drive.
      {R"({"volumes": [{"root": "C:\\", "type": 3, "serial": 1}, {"root": "D:\\", "type": 5, "serial": 2},
                       {"root": "E:\\", "type": 3, "serial": 3}]})", 3},
      // C fixed, D optical: C.
      {R"({"volumes": [{"root": "C:\\", "type": 3, "serial": 1}, {"root": "D:\\", "type": 5, "serial": 2}]})", 1},
      // Removable, remote and optical drives are skipped.
      {R"({"volumes": [{"root": "C:\\", "type": 3, "serial": 11}, {"root": "F:\\", "type": 2, "serial": 12},
                       {"root": "Z:\\", "type": 4, "serial": 13}]})", 11},
      // The last fixed drive cannot be queried: 0, not an earlier drive's serial.
      {R"({"volumes": [{"root": "C:\\", "type": 3, "serial": 1},
                       {"root": "E:\\", "type": 3, "serial": 3, "volumeInfoFails": true}]})", 0},
      // No fixed drive, and no drive at all.
      {R"({"volumes": [{"root": "D:\\", "type": 5, "serial": 2}]})", 0},
      {R"({})", 0},
      {R"({"volumes": [{"root": "C:\\", "type": 3, "serial": "0xFFFFFFFF"}]})", 0xFFFFFFFFu},
  };
  for (const auto& c : kCases) {
    sim::ScopedMachine machine(MachineFrom(c.machine));
    EXPECT_EQ(c.expected, ReadLastFixedVolumeSerial()) << c.machine;
  }
}

TEST(SimVolumeProbesTest, LastFixedVolumeAsksOnlyForTheSerial) {
  // A label that would not fit any buffer does not matter when only the serial is asked for.
  const std::string longLabel(200, 'x');
  std::vector<std::string> trace;
  sim::ScopedMachine machine(
      MachineFrom(R"({"volumes": [{"root": "C:\\", "type": 3, "serial": 9, "label": ")" + longLabel + "\"}]}"),
      [&trace](const std::string& line) { trace.push_back(line); });
  EXPECT_EQ(9u, ReadLastFixedVolumeSerial());
  ASSERT_EQ(3u, trace.size());
  EXPECT_NE(std::string::npos, trace[0].find("\"op\":\"GetLogicalDriveStringsA\""));
  EXPECT_NE(std::string::npos, trace[1].find("\"op\":\"GetDriveTypeA\",\"root\":\"C:\\\\\",\"result\":3"));
  EXPECT_NE(std::string::npos, trace[2].find("\"labelSize\":0,\"fileSystemNameSize\":0,\"ok\":true"));
}

}  // namespace
}  // namespace vornel
