// Drive letters, drive types and volume facts of the Linux backend over a fixture machine:
// a disk with two partitions, a USB stick, a CD, NFS and CIFS shares, an LVM volume, an NTFS
// partition, a btrfs volume, and mounts that get no letter (a snap image, a RAM disk, tmpfs,
// a second mount of /home's file system).
#include <gtest/gtest.h>

#include <cstdlib>

#include "backend_test_support.h"
#include "collector/hardware_collector.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/volumes.h"
#include "platform/platform.h"

namespace vornel {
namespace {

using platform::linux_backend::DecodeUdevName;
using platform::linux_backend::ParseMountInfo;
using platform::linux_backend::SerialFromUuidText;
using test::kFixtures;
using test::ScopedTreeRoot;

const std::string kMachine = kFixtures + "/machine";

platform::KernelServices& Kernel() { return platform::Current().kernel; }

TEST(LinuxDrives, MountsGetLettersInMountOrderOnePerFileSystem) {
  ScopedTreeRoot root(kMachine);
  const std::vector<std::string> expected = {"C:\\", "D:\\", "E:\\", "F:\\", "G:\\", "H:\\", "I:\\", "J:\\", "K:\\"};
  EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), expected);
}

TEST(LinuxDrives, DriveTypesFollowTheDevice) {
  ScopedTreeRoot root(kMachine);
  const struct {
    const char* root;
    std::uint32_t type;
  } cases[] = {
      {"C:\\", platform::kDriveFixed},      // / on sda1
      {"D:\\", platform::kDriveFixed},      // /home on sda2
      {"E:\\", platform::kDriveRemovable},  // USB stick, removable=1
      {"F:\\", platform::kDriveCdrom},      // sr0
      {"G:\\", platform::kDriveRemote},     // nfs4
      {"H:\\", platform::kDriveRemote},     // cifs
      {"I:\\", platform::kDriveFixed},      // /dev/mapper/vg-data = dm-0
      {"J:\\", platform::kDriveFixed},      // ntfs3 on sdc1
      {"K:\\", platform::kDriveFixed},      // btrfs: anonymous device number, found by its source
      {"L:\\", platform::kDriveNoRootDir},  // no such drive
      {"e:\\", platform::kDriveRemovable},  // letters in either case
      {"E:", platform::kDriveRemovable},    {"E:/", platform::kDriveRemovable}, {"EE:\\", platform::kDriveNoRootDir},
      {"E:\\x", platform::kDriveNoRootDir}, {"", platform::kDriveNoRootDir},
  };
  for (const auto& c : cases) EXPECT_EQ(Kernel().GetDriveTypeA(c.root), c.type) << c.root;
}

TEST(LinuxDrives, SystemDirectoryIsOnDriveC) {
  const auto directory = Kernel().GetSystemDirectoryA();
  ASSERT_TRUE(directory.has_value());
  EXPECT_EQ(directory->substr(0, 3), "C:\\");
  EXPECT_EQ(GetSystemDriveLetter(), 'C');
}

TEST(LinuxDrives, UnreadableMountTableStillHasDriveC) {
  test::TempDir empty;
  ScopedTreeRoot root(empty.Path());
  EXPECT_EQ(Kernel().GetLogicalDriveStringsA(), std::vector<std::string>{"C:\\"});
  EXPECT_EQ(Kernel().GetDriveTypeA("C:\\"), platform::kDriveFixed);
}

TEST(LinuxDrives, MountTableEscapesAndBrokenLines) {
  const auto mounts = ParseMountInfo(
      "32 25 8:17 / /media/user/USB\\040STICK rw,nosuid shared:32 - vfat /dev/sdb1 rw\n"
      "33 25 8:18 / /a\\134b\\011c rw - ext4 /dev/sdb2 rw\n"
      "34 25 8:19 / /no-separator rw ext4 /dev/sdb3 rw\n"
      "35 25 x:19 / /bad-device rw - ext4 /dev/sdb4 rw\n"
      "36 25 8:20 / /short rw -\n"
      "37 25 8:21 / /tail\\04 rw - ext4 /dev/sdb5 rw\n");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mountPoint, "/media/user/USB STICK");
  EXPECT_EQ(mounts[0].fsType, "vfat");
  EXPECT_EQ(mounts[0].source, "/dev/sdb1");
  EXPECT_EQ(mounts[0].major, 8u);
  EXPECT_EQ(mounts[0].minor, 17u);
  EXPECT_EQ(mounts[1].mountPoint, "/a\\b\tc");
  EXPECT_EQ(mounts[2].mountPoint, "/tail\\04");  // a cut escape stays as written
}

TEST(LinuxVolumes, SerialLabelAndFileSystemFromTheDeviceLinks) {
  ScopedTreeRoot root(kMachine);
  const struct {
    const char* root;
    std::uint32_t serial;
    const char* label;
    const char* fileSystem;
  } cases[] = {
      {"C:\\", 0x3f0c1a2bu, "rootfs", "EXT4"},  // ext4 UUID: its first eight hex digits
      {"D:\\", 0x9e8d7c6bu, "home", "EXT4"},
      {"E:\\", 0xABCD1234u, "USB STICK", "VFAT"},  // FAT "ABCD-1234" is the volume serial; label decoded
      {"F:\\", 0x20190314u, "", "ISO9660"},        // no label link, mount point not reachable
      {"I:\\", 0xc0ffee00u, "DATA", "XFS"},
      {"J:\\", 0x89ABCDEFu, "", "NTFS3"},  // NTFS: the low half of its 64-bit serial
      {"K:\\", 0x77aa88bbu, "", "BTRFS"},
  };
  for (const auto& c : cases) {
    const auto info = Kernel().GetVolumeInformationA(c.root, {64, 64});
    ASSERT_TRUE(info.has_value()) << c.root;
    EXPECT_EQ(info->serialNumber, c.serial) << c.root;
    EXPECT_EQ(info->label, c.label) << c.root;
    EXPECT_EQ(info->fileSystemName, c.fileSystem) << c.root;
  }
}

TEST(LinuxVolumes, VolumeWithNoSourceOfSerialFails) {
  ScopedTreeRoot root(kMachine);
  EXPECT_FALSE(Kernel().GetVolumeInformationA("G:\\", {64, 64}).has_value());  // NFS, mount point absent
  EXPECT_FALSE(Kernel().GetVolumeInformationA("L:\\", {64, 64}).has_value());  // no such drive
  EXPECT_FALSE(Kernel().GetVolumeInformationA("C", {64, 64}).has_value());
}

TEST(LinuxVolumes, RequestedTextsMustFitWithTheirTerminator) {
  ScopedTreeRoot root(kMachine);
  auto& kernel = Kernel();
  EXPECT_FALSE(kernel.GetVolumeInformationA("E:\\", {9, 0}).has_value());  // "USB STICK" is 9 bytes
  ASSERT_TRUE(kernel.GetVolumeInformationA("E:\\", {10, 0}).has_value());
  EXPECT_FALSE(kernel.GetVolumeInformationA("F:\\", {0, 7}).has_value());  // "ISO9660" is 7 bytes
  const auto fits = kernel.GetVolumeInformationA("F:\\", {0, 8});
  ASSERT_TRUE(fits.has_value());
  EXPECT_EQ(fits->fileSystemName, "ISO9660");
  const auto serialOnly = kernel.GetVolumeInformationA("E:\\", {0, 0});
  ASSERT_TRUE(serialOnly.has_value());
  EXPECT_EQ(serialOnly->serialNumber, 0xABCD1234u);
  EXPECT_EQ(serialOnly->label, "");
  EXPECT_EQ(serialOnly->fileSystemName, "");
}

TEST(LinuxVolumes, ReadOnlyMountIsAReadOnlyVolume) {
  ScopedTreeRoot root(kMachine);
  constexpr std::uint32_t kReadOnlyVolume = 0x80000;
  EXPECT_NE(Kernel().GetVolumeInformationA("J:\\", {0, 0})->fileSystemFlags & kReadOnlyVolume, 0u);
  EXPECT_EQ(Kernel().GetVolumeInformationA("D:\\", {0, 0})->fileSystemFlags & kReadOnlyVolume, 0u);
}

TEST(LinuxVolumes, SizeComesFromTheMountPoint) {
  ScopedTreeRoot root(kMachine);
  const auto system = Kernel().GetDiskFreeSpaceExA("C:");  // the fixture's "/" is a real directory
  ASSERT_TRUE(system.has_value());
  EXPECT_GT(*system, 0u);
  EXPECT_FALSE(Kernel().GetDiskFreeSpaceExA("D:").has_value());  // /home is not in the fixture
  EXPECT_FALSE(Kernel().GetDiskFreeSpaceExA("L:").has_value());
}

TEST(LinuxVolumes, VolumeProbesOverTheFixtureMachine) {
  ScopedTreeRoot root(kMachine);
  CHardwareCollector collector;
  std::string serial, label;
  ASSERT_EQ(collector.ReadSystemVolumeInfo(serial, label), 1);
  EXPECT_EQ(serial, "3f0c1a2b");
  EXPECT_EQ(label, "rootfs");
  EXPECT_EQ(collector.DescribePartition('E'), "E,VFAT,0");
  EXPECT_EQ(collector.DescribePartition('G'), "G,,0");
  EXPECT_EQ(ReadLastFixedVolumeSerial(), 0x77aa88bbu);  // K, the last fixed drive
}

// A file system made at mount time has no serial, whatever its mount point answers (the
// fixture's "/" lies on the build machine's own file system, which would tell its UUID):
// the volume cannot be queried, as the volume probes expect of a volume without a serial.
TEST(LinuxVolumes, RootOfNoDeviceHasNoSerial) {
  for (const char* root : {"1 0 0:2 / / rw - rootfs rootfs rw\n",
                           "21 1 0:21 / / rw,relatime - tmpfs tmpfs rw,size=1630000k\n",
                           "21 1 0:44 / / rw - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"}) {
    SCOPED_TRACE(root);
    test::TempDir machine;
    machine.Write("proc/self/mountinfo", root);
    ScopedTreeRoot scope(machine.Path());
    EXPECT_FALSE(Kernel().GetVolumeInformationA("C:\\", {64, 64}).has_value());
    CHardwareCollector collector;
    std::string serial = "unchanged", label = "unchanged";
    EXPECT_EQ(collector.ReadSystemVolumeInfo(serial, label), 0);
    EXPECT_EQ(serial, "unchanged");
    EXPECT_EQ(ReadLastFixedVolumeSerial(), 0u);  // C is the only, fixed, drive
    EXPECT_TRUE(Kernel().GetDiskFreeSpaceExA("C:").has_value());  // its size is still there
  }
}

TEST(LinuxVolumes, SerialFromUuidTexts) {
  const struct {
    const char* uuid;
    std::optional<std::uint32_t> serial;
  } cases[] = {
      {"ABCD-1234", 0xABCD1234u},
      {"abcd-1234", 0xABCD1234u},
      {"3f0c1a2b-5d6e-4f70-8a9b-0c1d2e3f4a5b", 0x3f0c1a2bu},
      {"0123456789ABCDEF", 0x89ABCDEFu},
      {"0123456789ABCDEF0", 0x01234567u},
      {"2019-03-14-10-22-33-00", 0x20190314u},
      {"1234-567", std::nullopt},
      {"", std::nullopt},
      {"zz-top", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialFromUuidText(c.uuid), c.serial) << c.uuid;
}

TEST(LinuxVolumes, UdevNamesDecode) {
  EXPECT_EQ(DecodeUdevName("USB\\x20STICK"), "USB STICK");
  EXPECT_EQ(DecodeUdevName("a\\x2fb"), "a/b");
  EXPECT_EQ(DecodeUdevName("cut\\x2"), "cut\\x2");
  EXPECT_EQ(DecodeUdevName("bad\\xZZ"), "bad\\xZZ");
}

// Run by run_live_volumes.sh, which loop-mounts an ext4 image made with the UUID
// 12345678-9abc-4def-8123-456789abcdef and the label VORNEL-EXT at $VORNEL_LIVE_EXT4.
TEST(LinuxLiveVolumes, FileSystemAnswersOnItsMountPoint) {
  const char* mountPoint = std::getenv("VORNEL_LIVE_EXT4");
  if (mountPoint == nullptr) GTEST_SKIP() << "no live ext4 mount given";
  platform::linux_backend::Drive drive;
  drive.mount.mountPoint = mountPoint;
  drive.mount.fsType = "ext4";
  drive.mount.major = 7;  // a loop device, whose name is not given: no udev link is consulted
  const auto facts = platform::linux_backend::ReadVolumeFacts(drive);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->serialNumber, 0x12345678u);  // FS_IOC_GETFSUUID: the UUID's first eight hex digits
  EXPECT_EQ(facts->label, "VORNEL-EXT");        // FS_IOC_GETFSLABEL
  EXPECT_EQ(facts->fileSystemName, "EXT4");
  const auto size = platform::linux_backend::ReadVolumeSize(drive);
  ASSERT_TRUE(size.has_value());
  EXPECT_GT(*size, 8u << 20);
  EXPECT_LE(*size, 16u << 20);
}

}  // namespace
}  // namespace vornel
