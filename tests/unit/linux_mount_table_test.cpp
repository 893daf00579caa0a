// The mount table within a collector's call, the root mount the kernel names, and the system
// information of the Linux backend: one read of the table a call, the same root mount and
// system facts as the table and the C library give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "backend_test_support.h"
#include "collector/hardware_collector.h"
#include "platform/call_scope.h"
#include "platform/linux/disk_identity.h"
#include "platform/linux/kernel.h"
#include "platform/linux/mount_query.h"
#include "platform/linux/mount_table.h"
#include "platform/platform.h"

namespace vornel {
namespace {

namespace lb = platform::linux_backend;
using test::ScopedTreeRoot;
using test::TempDir;

platform::KernelServices& Kernel() { return platform::Current().kernel; }

const char kRootLine[] = "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
const char kShareLine[] = "34 21 0:50 / /mnt/share rw,relatime - nfs4 fileserver:/export rw,vers=4.2\n";
const char kNasLine[] = "36 21 0:51 / /mnt/nas rw,relatime - cifs //nas/public rw,vers=3.1.1\n";

using Roots = std::vector<std::string>;

TEST(LinuxMountTable, OneCallReadsTheTableOnceAndTheNextCallAfresh) {
  TempDir tree;
  tree.Write("proc/self/mountinfo", std::string(kRootLine) + kShareLine);
  ScopedTreeRoot root(tree.Path());
  {
    const CHardwareCollector collector;  // the collector opens the call
    EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), (Roots{"C:\\", "D:\\"}));
    tree.Write("proc/self/mountinfo", std::string(kRootLine) + kNasLine + kShareLine);
    EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), (Roots{"C:\\", "D:\\"}));
    EXPECT_EQ(Kernel().GetDriveTypeA("D:\\"), platform::kDriveRemote);
    EXPECT_EQ(Kernel().GetDriveTypeA("E:\\"), platform::kDriveNoRootDir);
    {
      const platform::CallScope inner;  // a nested call shares the outer call's memory
      EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), (Roots{"C:\\", "D:\\"}));
    }
    EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), (Roots{"C:\\", "D:\\"}));
  }
  EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), (Roots{"C:\\", "D:\\", "E:\\"}));
  const platform::CallScope next;
  EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), (Roots{"C:\\", "D:\\", "E:\\"}));
}

TEST(LinuxMountTable, DriveCFoundAloneIsTheDriveOfTheWholeTable) {
  ScopedTreeRoot root(test::kFixtures + "/machine");
  const platform::CallScope call;
  const auto alone = lb::FindDrive("C:");  // before the table: drive C alone
  const auto listed = lb::AssignDrives();
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->mount.source, listed.front().mount.source);
  EXPECT_EQ(alone->blockDevice, "sda1");
  EXPECT_EQ(listed.front().blockDevice, "sda1");
  EXPECT_EQ(lb::DriveTypeOf(*alone), platform::kDriveFixed);
}

// The kernel's own answer for "/" (where it has statmount) is the mount the table shows last
// at "/", field for field.
TEST(LinuxMountTable, KernelRootMountIsTheTablesRootMount) {
  const auto kernel = lb::QueryRootMount();
  if (!kernel) GTEST_SKIP() << "this kernel has no statmount";
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  lb::MountEntry table;
  for (const auto& mount : lb::ParseMountInfo(text.str())) {
    if (mount.mountPoint == "/") table = mount;
  }
  EXPECT_EQ(kernel->major, table.major);
  EXPECT_EQ(kernel->minor, table.minor);
  EXPECT_EQ(kernel->root, table.root);
  EXPECT_EQ(kernel->mountPoint, table.mountPoint);
  EXPECT_EQ(kernel->options, table.options);
  EXPECT_EQ(kernel->fsType, table.fsType);
  EXPECT_EQ(kernel->source, table.source);
  EXPECT_EQ(lb::OverlayUpperDirectory(kernel->superOptions), lb::OverlayUpperDirectory(table.superOptions));
  EXPECT_EQ(lb::SystemMount().source, table.source);
}

TEST(LinuxMountTable, MountOptionsFromAttributesAsTheTableWritesThem) {
  const struct {
    std::uint64_t attributes;
    const char* options;
  } cases[] = {
      {0x0, "rw,relatime"},
      {0x1 | 0x2 | 0x4 | 0x8, "ro,nosuid,nodev,noexec,relatime"},
      {0x10, "rw,noatime"},
      {0x20, "rw"},  // strictatime is not written
      {0x20 | 0x80, "rw,nodiratime"},
      {0x2 | 0x200000, "rw,nosuid,relatime,nosymfollow"},
      {0x100000 | 0x1, "ro,relatime,idmapped"},
  };
  for (const auto& c : cases) EXPECT_EQ(lb::MountOptionsFromAttributes(c.attributes), c.options) << c.attributes;
}

TEST(LinuxSystemInfo, CpuLists) {
  const struct {
    const char* list;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {"0", 1},           {"0-14", 15},           {"0-3,8,10-11", 7}, {"0,", 1},
      {"", std::nullopt}, {"3-1", std::nullopt}, {"a", std::nullopt}, {"0-", std::nullopt},
      {"0;1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lb::CountCpuList(c.list), c.count) << c.list;
}

// The same page size and processor count as the C library gives, without its reads.
TEST(LinuxSystemInfo, PageSizeAndProcessorsAsTheCLibraryCountsThem) {
  const platform::SystemInfo info = Kernel().GetSystemInfo();
  EXPECT_EQ(info.pageSize, static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(info.numberOfProcessors, static_cast<std::uint32_t>(::sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(Kernel().GetNativeSystemInfo().numberOfProcessors, info.numberOfProcessors);
}

TEST(LinuxSystemInfo, HostNameIsTheKernelsNodeName) {
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(lb::ReadHostName(), std::string(name));
}

}  // namespace
}  // namespace vornel
