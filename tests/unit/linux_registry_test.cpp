// The Linux backend's registry view: SystemBiosDate from the firmware date file, key paths
// without regard to case, and the Windows buffer rules of RegQueryValueExA.
#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "platform/linux/registry.h"
#include "platform/platform.h"

namespace vornel {
namespace {

using platform::kErrorFileNotFound;
using platform::kErrorMoreData;
using platform::kErrorSuccess;
using platform::kKeyRead;
using platform::kLocalMachineKey;
using platform::linux_backend::RegistryBiosDate;
using test::ScopedTreeRoot;
using test::TempDir;

// Tests the date conversion alone as a pure function, then reads the same date as a registry value
// by opening, querying and closing a key. A ScopedTreeRoot selects the directory tree the value
// comes from and must be alive when the query runs, so the tests that check a date create one
// first. Opening a key needs no such root: two tests open keys before or without making one.
constexpr char kSystemKey[] = "HARDWARE\\DESCRIPTION\\System";
// Relative, with no leading slash, because TempDir::Write places it below the temporary directory.
constexpr char kBiosDatePath[] = "sys/class/dmi/id/bios_date";

platform::Registry& Registry() { return platform::Current().registry; }

// Opens the System key, reads one value with `bufferSize` and closes the key.
platform::RegistryValue QuerySystemValue(const std::string& name, std::uint32_t bufferSize) {
  const auto key = Registry().RegOpenKeyExA(kLocalMachineKey, kSystemKey, kKeyRead);
  EXPECT_TRUE(key.has_value());
  // EXPECT_TRUE records a failure but lets the function go on, so this return is what keeps the
  // empty optional from being dereferenced below.
  if (!key) return {};
  auto value = Registry().RegQueryValueExA(*key, name, bufferSize);
  // Callers inspect value.data after this close, so the bytes must not depend on the key still
  // being open.
  Registry().RegCloseKey(*key);
  return value;
}

// Accepted dates have two-digit month and day, slashes, and a year of two or four digits; trailing
// blanks and newlines are dropped. A four-digit year loses its first two digits, so 12/31/1999
// becomes 12/31/99. Years of three or five digits are rejected, not shortened.
TEST(LinuxRegistry, BiosDateConversion) {
  const struct {
    const char* dmi;
    std::optional<std::string> registry;
  } cases[] = {
      {"03/14/2019", "03/14/19"},
      {"03/14/2019\n", "03/14/19"},
      {"12/31/1999 \n", "12/31/99"},
      {"06/15/80", "06/15/80"},  // an old firmware's two-digit year is kept
      {"2019-03-14", std::nullopt},
      {"3/14/2019", std::nullopt},
      {"03/14/201", std::nullopt},
      {"03/14/20190", std::nullopt},
      {"ab/cd/efgh", std::nullopt},
      {"03-14-2019", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistryBiosDate(c.dmi), c.registry) << c.dmi;
}

TEST(LinuxRegistry, SystemBiosDateFollowsTheBufferRules) {
  ScopedTreeRoot root(test::kFixtures + "/machine");  // bios_date 03/14/2019
  // The explicit length keeps the final zero byte; built from the literal alone, the string would
  // stop at 8 characters.
  const std::string expected("03/14/19\0", 9);
  // 9 is the exact fit. The larger buffers show that dataSize reports the bytes of the value, not
  // the room offered.
  for (std::uint32_t size : {9u, 10u, 64u}) {
    const auto value = QuerySystemValue("SystemBiosDate", size);
    EXPECT_EQ(value.status, kErrorSuccess) << size;
    EXPECT_EQ(value.type, platform::kRegSz);
    EXPECT_EQ(value.dataSize, 9u);  // the terminator counts
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), expected);
  }
  // 8 bytes would hold the text but not its terminator, so that is still too small. The needed
  // size is reported and no partial data is returned, even for a size of 0.
  for (std::uint32_t size : {0u, 1u, 8u}) {
    const auto value = QuerySystemValue("SystemBiosDate", size);
    EXPECT_EQ(value.status, kErrorMoreData) << size;
    EXPECT_EQ(value.dataSize, 9u) << size;
    EXPECT_TRUE(value.data.empty());
  }
  EXPECT_EQ(QuerySystemValue("systembiosdate", 10).status, kErrorSuccess);  // value names ignore case too
  // 64 bytes is ample, so this failure comes from the name and not from the buffer.
  EXPECT_EQ(QuerySystemValue("SystemBiosVersion", 64).status, kErrorFileNotFound);
}

// An unusable date makes only the value disappear. The System key must still open in each tree, or
// the EXPECT_TRUE in QuerySystemValue fails.
TEST(LinuxRegistry, BiosDateAbsentWhenTheFileIsMissingOrMalformed) {
  TempDir missing;
  TempDir malformed;
  malformed.Write(kBiosDatePath, "2019-03-14\n");
  TempDir unreadable;
  unreadable.Write(std::string(kBiosDatePath) + "/not-a-file", "");  // bios_date is a directory
  for (const auto* tree : {&missing, &malformed, &unreadable}) {
    ScopedTreeRoot root(tree->Path());
    const auto value = QuerySystemValue("SystemBiosDate", 10);
    EXPECT_EQ(value.status, kErrorFileNotFound) << tree->Path();
    EXPECT_TRUE(value.data.empty());
  }
}

TEST(LinuxRegistry, KeyPathsIgnoreCaseAndOpenRelativeToTheirParent) {
  auto& registry = Registry();
  for (const char* path :
       {"HARDWARE\\DESCRIPTION\\System", "hardware\\description\\system", "HARDWARE", "Hardware\\Description"}) {
    const auto key = registry.RegOpenKeyExA(kLocalMachineKey, path, kKeyRead);
    ASSERT_TRUE(key.has_value()) << path;
    registry.RegCloseKey(*key);
  }
  // These cover an unknown leaf, an unknown top key, a child below the last key, and a blank where
  // a backslash belongs.
  for (const char* path :
       {"HARDWARE\\DESCRIPTION\\Other", "SOFTWARE", "HARDWARE\\DESCRIPTION\\System\\Extra", "HARDWARE DESCRIPTION"}) {
    EXPECT_FALSE(registry.RegOpenKeyExA(kLocalMachineKey, path, kKeyRead).has_value()) << path;
  }

  ScopedTreeRoot root(test::kFixtures + "/machine");
  const auto hardware = registry.RegOpenKeyExA(kLocalMachineKey, "HARDWARE", kKeyRead);
  ASSERT_TRUE(hardware.has_value());
  const auto system = registry.RegOpenKeyExA(*hardware, "description\\SYSTEM", kKeyRead);
  ASSERT_TRUE(system.has_value());
  EXPECT_NE(*system, *hardware);
  EXPECT_EQ(registry.RegQueryValueExA(*system, "SystemBiosDate", 10).status, kErrorSuccess);
  // The value belongs to the System key alone, so the parent handle must not find it although both
  // handles see the same tree.
  EXPECT_EQ(registry.RegQueryValueExA(*hardware, "SystemBiosDate", 10).status, kErrorFileNotFound);
  registry.RegCloseKey(*system);
  registry.RegCloseKey(*hardware);
}

TEST(LinuxRegistry, ClosedOrUnknownHandlesAndWriteAccessFail) {
  auto& registry = Registry();
  const auto key = registry.RegOpenKeyExA(kLocalMachineKey, kSystemKey, kKeyRead);
  ASSERT_TRUE(key.has_value());
  registry.RegCloseKey(*key);
  // The optional still holds the old handle number after the close. Only failure is required here,
  // not a particular status.
  EXPECT_NE(registry.RegQueryValueExA(*key, "SystemBiosDate", 10).status, kErrorSuccess);
  EXPECT_FALSE(registry.RegOpenKeyExA(*key, "", kKeyRead).has_value());
  // HARDWARE does open under kLocalMachineKey, so the unknown parent handle is what makes this
  // fail.
  EXPECT_FALSE(registry.RegOpenKeyExA(0x1234567u, "HARDWARE", kKeyRead).has_value());
  constexpr std::uint32_t kKeySetValue = 0x0002;
  // The same key opened with kKeyRead alone above; the added write bit is the only difference.
  EXPECT_FALSE(registry.RegOpenKeyExA(kLocalMachineKey, kSystemKey, kKeyRead | kKeySetValue).has_value());
}

}  // namespace
}  // namespace vornel
