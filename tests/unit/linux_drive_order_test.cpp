// The drive order: the policy from disk facts alone, the stable paths the fact reader makes
// of sysfs locations, and both together over fixture trees (an SD card beside a SATA disk, a
// USB stick beside SATA disks, "/" on LVM over two disks, a container's overlay root).
#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "collector/hardware_collector.h"
#include "platform/linux/disk_identity.h"
#include "platform/linux/policy/drive_order.h"
#include "platform/platform.h"
#include "platform/scoped.h"

namespace vornel {
namespace {

namespace lb = platform::linux_backend;
using lb::BlockDeviceFacts;
using lb::DiskFacts;
using lb::RootFacts;
using Names = std::vector<std::string>;

// The three SATA paths differ in the port alone. As plain text "ata-10" sorts before "ata-2", so
// they show whether ports are compared as numbers.
constexpr char kAta1[] = "pci-0000:00:17.0-ata-1-scsi-0:0:0";
constexpr char kAta2[] = "pci-0000:00:17.0-ata-2-scsi-0:0:0";
constexpr char kAta10[] = "pci-0000:00:17.0-ata-10-scsi-0:0:0";
constexpr char kNvme[] = "pci-0000:00:1d.0-pci-0000:3d:00.0-nvme-1";
// Slot 1c lies below slot 1d, so the disk with this path goes first although the test gives it the
// higher kernel number, nvme1n1.
constexpr char kNvmeLowerSlot[] = "pci-0000:00:1c.0-pci-0000:02:00.0-nvme-1";
// The USB controller's address, 14.0, is lower than the SATA controller's 17.0. Ordering by path
// alone would put a USB disk first, so its last place can come only from the rule for removable
// media.
constexpr char kUsb[] = "pci-0000:00:14.0-usb-0:1:1.0-scsi-0:0:0";
constexpr char kMmc[] = "pci-0000:00:1a.0";

// A null path or type leaves that fact at its default, which stands for "not known". The policy
// treats a disk of unknown place differently from one whose place it can compare.
DiskFacts Disk(const char* name, std::uint32_t bus, const char* path, std::optional<bool> removable = false,
               const char* type = nullptr) {
  DiskFacts disk;
  disk.name = name;
  disk.busType = bus;
  disk.removable = removable;
  if (type != nullptr) disk.deviceType = type;
  if (path != nullptr) disk.stablePath = path;
  return disk;
}

// A null device describes a root that lies on no block device, such as tmpfs or NFS. `below` holds
// the links the policy follows from the root device down to whole disks.
RootFacts RootOn(const char* device, std::vector<BlockDeviceFacts> below = {}) {
  RootFacts root;
  root.fsType = "ext4";
  if (device != nullptr) root.device = device;
  root.below = std::move(below);
  return root;
}

// A partition names the disk it belongs to and has no slaves.
BlockDeviceFacts Partition(const char* name, const char* disk) { return {name, std::string(disk), {}}; }
// A mapped or RAID device names no disk, only the devices it is built on, which may be partitions,
// whole disks or further mapped devices.
BlockDeviceFacts Mapped(const char* name, Names slaves) { return {name, std::nullopt, std::move(slaves)}; }

// The rules apply in this order: fixed disks before removable ones, disks holding the root before
// the rest, known places before unknown ones, then the stable path, and where no path is known the
// shorter name. In the LVM row dm-0 leads to sdaa1 and sdb; sdaa1 leads to sdaa, and sdb is itself
// a disk. Port 2 precedes port 10, so the result is sdb, sdaa, and then sda, although sda sits on
// port 1.
TEST(DriveOrderPolicy, DriveZeroHoldsRootThenFixedDisksThenRemovableMedia) {
  const DiskFacts sata1 = Disk("sda", lb::kBusTypeSata, kAta1);
  const DiskFacts sata2 = Disk("sdb", lb::kBusTypeSata, kAta2);
  const DiskFacts sata10 = Disk("sdaa", lb::kBusTypeSata, kAta10);
  const DiskFacts sdNamedB = Disk("sdb", lb::kBusTypeSata, kAta2);
  const DiskFacts nvme = Disk("nvme0n1", lb::kBusTypeNvme, kNvme);
  const DiskFacts nvmeLower = Disk("nvme1n1", lb::kBusTypeNvme, kNvmeLowerSlot);
  // Both its name and its PCI address would put the stick ahead of the SATA disk it is paired
  // with.
  const DiskFacts usbStick = Disk("sda", lb::kBusTypeUsb, kUsb, true);
  const DiskFacts usbSsd = Disk("sda", lb::kBusTypeUsb, kUsb, false);  // removable = 0, on USB all the same
  const DiskFacts sataAfterStick = Disk("sdb", lb::kBusTypeSata, kAta1);
  // The card reports itself as not removable, so its type "SD" has to mark it as a removable
  // medium.
  const DiskFacts sdCard = Disk("mmcblk0", lb::kBusTypeSd, kMmc, false, "SD");
  // The card would win by name (mmcblk0) and by path ("pci" sorts before "platform"), so the eMMC
  // comes first through its type alone.
  const DiskFacts emmc = Disk("mmcblk1", lb::kBusTypeSd, "platform-fe330000.mmc", false, "MMC");
  const DiskFacts cardOfNoType = Disk("mmcblk2", lb::kBusTypeSd, "platform-fe320000.mmc", false);
  const struct {
    const char* machine;
    std::vector<DiskFacts> disks;
    RootFacts root;
    Names order;
  } cases[] = {
      {"root on a partition of the second disk", {sata1, sata2}, RootOn("sdb2", {Partition("sdb2", "sdb")}),
       {"sdb", "sda"}},
      {"root on the whole disk", {sata1, sata2}, RootOn("sdb"), {"sdb", "sda"}},
      {"root on LVM over two disks: both first, by where they sit",
       {sata1, sata2, sata10},
       RootOn("dm-0", {Mapped("dm-0", {"sdaa1", "sdb"}), Partition("sdaa1", "sdaa")}),
       {"sdb", "sdaa", "sda"}},
      {"root on LVM over RAID over partitions",
       {sata1, sata2, nvme},
       RootOn("dm-1", {Mapped("dm-1", {"md0"}), Mapped("md0", {"sdb1", "nvme0n1p1"}), Partition("sdb1", "sdb"),
                       Partition("nvme0n1p1", "nvme0n1")}),
       {"sdb", "nvme0n1", "sda"}},
      {"overlay root: the disk under its upper directory", {sata1, nvme},
       [] {
         // RootOn sets ext4, so the overlay case changes the type afterwards. The device is
         // already the partition under the upper directory, and the policy follows it as it would
         // for a plain root.
         RootFacts r = RootOn("nvme0n1p2", {Partition("nvme0n1p2", "nvme0n1")});
         r.fsType = "overlay";
         return r;
       }(),
       {"nvme0n1", "sda"}},
      {"root on no disk (tmpfs, NFS): by where the disks sit", {sata2, nvme, sata1}, RootOn(nullptr),
       {"sda", "sdb", "nvme0n1"}},
      {"devices that hold each other: the walk ends", {sata1, sata2}, RootOn("dm-0", {Mapped("dm-0", {"dm-1"}), Mapped("dm-1", {"dm-0"})}),
       {"sda", "sdb"}},
      {"sdaa on port 10 after sdb on port 2", {sata10, sdNamedB}, RootOn(nullptr), {"sdb", "sdaa"}},
      {"sdaa and sdb where nothing tells where they sit: shorter name first",
       {Disk("sdaa", lb::kBusTypeScsi, nullptr), Disk("sdb", lb::kBusTypeScsi, nullptr)}, RootOn(nullptr),
       {"sdb", "sdaa"}},
      {"a disk whose place is known before one whose place is not",
       {Disk("sda", lb::kBusTypeScsi, nullptr), Disk("sdb", lb::kBusTypeScsi, kAta2)}, RootOn(nullptr),
       {"sdb", "sda"}},
      {"USB stick first in name order, the SATA disk first", {usbStick, sataAfterStick}, RootOn(nullptr), {"sdb", "sda"}},
      {"a USB disk that says it is fixed is still removable", {usbSsd, sataAfterStick}, RootOn(nullptr), {"sdb", "sda"}},
      {"a removable root never before a fixed disk", {usbStick, sataAfterStick},
       RootOn("sda1", {Partition("sda1", "sda")}), {"sdb", "sda"}},
      {"an SD card after the eMMC", {sdCard, emmc}, RootOn(nullptr), {"mmcblk1", "mmcblk0"}},
      {"an SD card after a SATA disk, though mmcblk0 sorts first by name", {sdCard, sata1},
       RootOn("sda2", {Partition("sda2", "sda")}), {"sda", "mmcblk0"}},
      {"an MMC device of unknown type counts as a card", {cardOfNoType, sata1}, RootOn(nullptr), {"sda", "mmcblk2"}},
      {"a removable-only machine keeps its disk", {sdCard}, RootOn("mmcblk0p2", {Partition("mmcblk0p2", "mmcblk0")}),
       {"mmcblk0"}},
      {"a removable-only machine without root on it", {usbStick}, RootOn(nullptr), {"sda"}},
      {"NVMe and SATA, root on SATA", {nvme, sata1}, RootOn("sda1", {Partition("sda1", "sda")}), {"sda", "nvme0n1"}},
      {"NVMe and SATA, root on NVMe", {sata1, nvme}, RootOn("nvme0n1p2", {Partition("nvme0n1p2", "nvme0n1")}),
       {"nvme0n1", "sda"}},
      {"NVMe and SATA, no root: the SATA controller's lower PCI address", {nvme, sata1}, RootOn(nullptr),
       {"sda", "nvme0n1"}},
      {"two NVMe disks by slot, whatever the kernel numbered them", {nvme, nvmeLower}, RootOn(nullptr),
       {"nvme1n1", "nvme0n1"}},
      {"no disk", {}, RootOn("sda1"), {}},
  };
  // Several rows list their disks out of order, so a policy that merely kept the input order would
  // fail.
  for (const auto& c : cases) {
    EXPECT_EQ(lb::policy::OrderPhysicalDrives(c.disks, c.root), c.order) << c.machine;
  }
}

// In the USB row port 1 must come before port 1.4, the port behind a hub. Plain text would reverse
// them, because after "0:1" it compares ':' with '.', and '.' has the lower code.
TEST(DriveOrderPolicy, StablePathsCompareFieldByField) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"pci-0000:00:17.0-ata-2", "pci-0000:00:17.0-ata-10"},  // numbers by value
      {"pci-0000:00:17.0", "pci-0000:00:1d.0"},                // hexadecimal fields byte by byte
      {"pci-0000:00:09.0", "pci-0000:00:10.0"},
      {"pci-0000:00:1f.2", "pci-0000:01:00.0"},
      {"pci-0000:00:14.0-usb-0:1:1.0", "pci-0000:00:14.0-usb-0:1.4:1.0"},
      {"pci-0000:00:17.0", "pci-0000:00:17.0-ata-1"},  // a path before its longer continuation
  };
  // Checking both directions rules out a comparison that calls the two paths equal or each before
  // the other.
  for (const auto& c : cases) {
    EXPECT_TRUE(lb::policy::StablePathBefore(c.before, c.after)) << c.before << " < " << c.after;
    EXPECT_FALSE(lb::policy::StablePathBefore(c.after, c.before)) << c.after << " > " << c.before;
  }
  // A path is not before itself; std::sort requires this of its comparison.
  EXPECT_FALSE(lb::policy::StablePathBefore(kAta1, kAta1));
}

// Numbers given out in probe order are dropped or replaced: host6 and host9 disappear, usb1 and
// usb3 both become bus 0, and nvme0 and nvme1 leave no trace. The SCSI address 2:0:0:0 loses its
// first number, the host, and becomes 0:0:0. Port numbers and PCI addresses stay, since they
// follow the hardware.
TEST(DiskFactReader, StablePathsLeaveOutWhatTheKernelCountsAtBoot) {
  const struct {
    const char* target;
    // The namespace ID is passed in because the link target does not carry it apart from the
    // kernel's disk name; it supplies the final 1 of "nvme-1".
    std::optional<std::string> namespaceId;
    const char* path;
  } cases[] = {
      {"../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", std::nullopt,
       "pci-0000:00:17.0-ata-1-scsi-0:0:0"},
      {"../devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", std::nullopt,
       "pci-0000:00:14.0-usb-0:1:1.0-scsi-0:0:0"},
      // The same stick at the same port, plugged in later at another boot.
      {"../devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/host9/target9:0:0/9:0:0:0/block/sdd", std::nullopt,
       "pci-0000:00:14.0-usb-0:1:1.0-scsi-0:0:0"},
      {"../devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", std::string("1"),
       "pci-0000:00:1d.0-pci-0000:3d:00.0-nvme-1"},
      {"../devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme1/nvme1n1", std::string("1"),
       "pci-0000:00:1d.0-pci-0000:3d:00.0-nvme-1"},
      {"../devices/pci0000:00/0000:00:02.0/virtio1/block/vda", std::nullopt, "pci-0000:00:02.0"},
      {"../devices/pci0000:00/0000:00:1a.0/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", std::nullopt, "pci-0000:00:1a.0"},
      {"../devices/platform/fe320000.mmc/mmc_host/mmc1/mmc1:0001/block/mmcblk1", std::nullopt,
       "platform-fe320000.mmc"},
      {"../devices/vbd-51712/block/xvda", std::nullopt, "vbd-51712"},
      {"../../devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdc", std::nullopt,
       "pci-0000:00:17.0-ata-3-scsi-0:0:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(lb::StablePathFromSysfs(c.target, c.namespaceId), c.path) << c.target;
}

TEST(DiskFactReader, OverlayUpperDirectory) {
  // The option is picked by its key from the comma-separated list, so the lower and work
  // directories beside it are not mistaken for it.
  EXPECT_EQ(lb::OverlayUpperDirectory("rw,lowerdir=/l1:/l2,upperdir=/var/lib/x/diff,workdir=/var/lib/x/work"),
            "/var/lib/x/diff");
  // The options must be split at commas before the escapes are decoded. \054 is itself a comma,
  // and decoding it first would cut the directory down to "/a".
  EXPECT_EQ(lb::OverlayUpperDirectory("rw,upperdir=/a\\054b\\040c,workdir=/w"), "/a,b c");  // escapes decoded
  EXPECT_EQ(lb::OverlayUpperDirectory("rw,lowerdir=/l1:/l2"), std::nullopt);  // read-only overlay
  // An empty value counts as no upper directory, not as an empty path.
  EXPECT_EQ(lb::OverlayUpperDirectory("rw,upperdir="), std::nullopt);
}

// The facts as read from a tree, and the order and the storage query's serial of drive 0.
TEST(DiskFactReader, OrderAndFirstDriveOverFixtureTrees) {
  const struct {
    const char* tree;
    Names order;
    const char* serial;  // \\.\PhysicalDrive0's, through the storage query
  } cases[] = {
      {"disks/sdcard", {"sda", "mmcblk0"}, "S3Z9NB0K123456A"},
      {"machine", {"sda", "sdc", "sdd", "sdb"}, ""},  // the USB stick last; no serial in this tree
      {"disks/lvm", {"sdb", "sdc", "sda"}, "SERIAL-SDB"},
      {"disks/container", {"nvme0n1", "sda"}, "NVME-1"},
      {"disks/two", {"nvme0n1", "sda"}, "S4EWNX0R123456"},  // no mount table: by where they sit
      {"disks/usb", {"sdb"}, "4C530001230517115202"},       // a stick alone is still drive 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    // The redirected root has to stay in place for the whole body, as both the name list and the
    // collector's query read the tree.
    test::ScopedTreeRoot root(test::kFixtures + "/" + c.tree);
    EXPECT_EQ(lb::PhysicalDiskNames(), c.order);
    CHardwareCollector collector;
    // The query opens drive 0, so its serial must belong to the first name in `order`: in the LVM
    // tree sdb leads, and its serial is the one returned.
    EXPECT_EQ(collector.QueryDriveSerialProperty(), *c.serial != '\0');
    EXPECT_STREQ(collector.DriveSerial(), c.serial);
  }
}

TEST(DiskFactReader, FactsOfAnSdCardAndAnEmmc) {
  test::ScopedTreeRoot root(test::kFixtures + "/disks/sdcard");
  const DiskFacts card = lb::ReadDiskFacts("mmcblk0");
  EXPECT_EQ(card.busType, lb::kBusTypeSd);
  EXPECT_EQ(card.deviceType, "SD");
  EXPECT_EQ(card.removable, false);  // the card reader says 0; the type tells
  EXPECT_EQ(card.stablePath, "pci-0000:00:1a.0");
  EXPECT_TRUE(lb::policy::IsRemovableMedium(card));
  const DiskFacts sata = lb::ReadDiskFacts("sda");
  EXPECT_EQ(sata.busType, lb::kBusTypeSata);
  EXPECT_EQ(sata.stablePath, "pci-0000:00:17.0-ata-1-scsi-0:0:0");
  EXPECT_FALSE(lb::policy::IsRemovableMedium(sata));
  const RootFacts rootFacts = lb::ReadRootFacts();
  EXPECT_EQ(rootFacts.device, "sda2");
  // The root device is the partition sda2; the policy has to turn it into the whole disk, named as
  // ReadDisks names it.
  EXPECT_EQ(lb::policy::DisksHoldingRoot(rootFacts, lb::ReadDisks()), Names{"sda"});
}

// Native NVMe multipath puts each disk under a subsystem numbered in probe order; the disk
// sits where the subsystem's controller sits.
TEST(DiskFactReader, NvmeDisksUnderTheirSubsystemsSitWhereTheirControllersSit) {
  test::TempDir tree;
  // The controller of the first disk sits in the higher slot, so the order by place is the reverse
  // of the kernel's numbering.
  const struct {
    const char* disk;
    const char* subsystem;
    const char* controller;
    const char* place;
  } disks[] = {
      {"nvme0n1", "nvme-subsys0", "nvme0", "pci0000:00/0000:00:1d.0/0000:3d:00.0"},
      {"nvme1n1", "nvme-subsys1", "nvme1", "pci0000:00/0000:00:1c.0/0000:02:00.0"},
  };
  for (const auto& d : disks) {
    // The disk's own location is virtual and holds no PCI address; the reader has to reach one
    // through the controller's link in the same subsystem directory.
    const std::string subsystem = std::string("sys/devices/virtual/nvme-subsystem/") + d.subsystem;
    tree.Write(subsystem + "/" + d.disk + "/nsid", "1\n");
    // The target is relative to the link's directory, sys/block, so one step up leads to
    // sys/devices.
    tree.Link(std::string("sys/block/") + d.disk,
              std::string("../devices/virtual/nvme-subsystem/") + d.subsystem + "/" + d.disk);
    // The controller's file gives the link created next a real directory to resolve to.
    tree.Write(std::string("sys/devices/") + d.place + "/nvme/" + d.controller + "/serial", "S\n");
    // Three steps up from the subsystem's directory pass nvme-subsystem and virtual and arrive at
    // sys/devices, where the controller's PCI path begins.
    tree.Link(subsystem + "/" + d.controller, std::string("../../../") + d.place + "/nvme/" + d.controller);
  }
  test::ScopedTreeRoot root(tree.Path());
  // The PCI part comes from the controller's place and the last 1 from the nsid file.
  EXPECT_EQ(lb::ReadDiskFacts("nvme0n1").stablePath, "pci-0000:00:1d.0-pci-0000:3d:00.0-nvme-1");
  EXPECT_EQ(lb::ReadDiskFacts("nvme1n1").stablePath, "pci-0000:00:1c.0-pci-0000:02:00.0-nvme-1");
  EXPECT_EQ(lb::PhysicalDiskNames(), (Names{"nvme1n1", "nvme0n1"}));
}

TEST(DiskFactReader, RootThroughDeviceMapperAndOverlay) {
  {
    // Each tree gets its own block, so that the first root is undone before the second is set.
    test::ScopedTreeRoot root(test::kFixtures + "/disks/lvm");
    const RootFacts facts = lb::ReadRootFacts();
    EXPECT_EQ(facts.device, "dm-0");
    Names holding = lb::policy::DisksHoldingRoot(facts, lb::ReadDisks());
    // Sorted because this check is about which disks hold the root; their order is left to the
    // drive order policy.
    std::sort(holding.begin(), holding.end());
    EXPECT_EQ(holding, (Names{"sdb", "sdc"}));
  }
  {
    test::ScopedTreeRoot root(test::kFixtures + "/disks/container");
    const RootFacts facts = lb::ReadRootFacts();
    EXPECT_EQ(facts.fsType, "overlay");
    // An overlay mount is backed by no block device of its own, so the partition has to be found
    // from the upper directory and the mount that contains it.
    EXPECT_EQ(facts.device, "nvme0n1p2");  // beside the runtime's bind mounts
  }
}

}  // namespace
}  // namespace vornel
