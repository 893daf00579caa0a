// The physical-memory section of the Linux backend over a file standing in for /dev/mem:
// the firmware area read at a page-aligned offset, and the statuses of a missing device.
#include <gtest/gtest.h>

#include <string>

#include "backend_test_support.h"
#include "collector/hardware_collector.h"
#include "platform/platform.h"
#include "probes/firmware_search.h"

namespace vornel {
namespace {

using test::ScopedTreeRoot;
using test::TempDir;

// A first megabyte of physical memory with `text` at physical `address`.
std::string Memory(std::uint32_t address, const std::string& text) {
  std::string memory(0x100000, '\0');
  memory.replace(address, text.size(), text);
  return memory;
}

TEST(LinuxFirmware, TheAreaIsReadFromDevMemAndSearched) {
  TempDir root;
  std::string memory = Memory(0xFE000, "Award Modular BIOS");
  memory.replace(0xFEC71, 6, std::string("SN-42\0", 6));
  root.Write("dev/mem", memory);
  ScopedTreeRoot scope(root.Path());

  CHardwareCollector collector;
  std::vector<std::uint8_t> area(kFirmwareAreaLength + 1, 0xEE);
  ASSERT_EQ(collector.ReadPhysicalMemory(kFirmwareAreaAddress, kFirmwareAreaLength, area.data()), 1);
  EXPECT_EQ(area[kFirmwareAreaLength], 0xEE);  // nothing past the length
  EXPECT_EQ(SearchFirmwareArea(area.data(), kFirmwareAreaLength), std::string("Award Modular BIOS-SN-42"));

  // An address inside a page: the view starts at the page, the copy at the address.
  std::uint8_t bytes[5] = {};
  ASSERT_EQ(collector.ReadPhysicalMemoryNt(0xFEC71, 5, bytes), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), "SN-42");
}

TEST(LinuxFirmware, MissingOrShortDeviceFailsAsWindowsDoes) {
  TempDir root;
  root.Write("dev/null-memory", "");
  ScopedTreeRoot scope(root.Path());
  platform::FirmwareAccess& firmware = platform::Current().firmware;
  EXPECT_EQ(firmware.ZwOpenSection("\\Device\\PhysicalMemory", 4).status, platform::kStatusObjectNameNotFound);
  EXPECT_EQ(firmware.ZwOpenSection("\\Device\\Other", 4).status, platform::kStatusObjectNameNotFound);

  root.Write("dev/mem", std::string(0xF8000, '\0'));  // ends inside the firmware area
  EXPECT_EQ(firmware.ZwOpenSection("\\Device\\PhysicalMemory", 0).status, platform::kStatusAccessDenied);
  const platform::SectionResult section = firmware.ZwOpenSection("\\Device\\PhysicalMemory", 4);
  ASSERT_EQ(section.status, platform::kStatusSuccess);
  EXPECT_LT(firmware.ZwMapViewOfSection(section.section, 0xF0000, 0xFFFF).status, 0);
  EXPECT_LT(firmware.ZwUnmapViewOfSection(0xF0000), 0);  // nothing mapped
  firmware.CloseSection(section.section);

  CHardwareCollector collector;
  std::vector<std::uint8_t> area(kFirmwareAreaLength + 1, 0);
  EXPECT_EQ(collector.ReadPhysicalMemory(kFirmwareAreaAddress, kFirmwareAreaLength, area.data()), 0);
}

}  // namespace
}  // namespace vornel
