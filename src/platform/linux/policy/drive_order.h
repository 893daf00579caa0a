// How the Linux backend numbers the physical drives, decided from disk facts alone
// (disk_identity.h reads them). Windows' \\.\PhysicalDrive0 is the disk a host finds first
// and stores the serial of, so the rule is made to give the same disk on an unchanged
// machine, whatever the kernel names its disks at this boot and whatever card is in a reader:
//
//   1. Fixed disks come before removable media. Removable is: removable = 1, a disk on USB
//      (sticks and external drives alike), a memory card (MMC bus of any type but "MMC",
//      which is an eMMC soldered to the board and counts as fixed).
//   2. Among each kind, the disks that hold the file system at "/" come first: its partition's
//      disk, the disks under a device-mapper, LVM or MD device it sits on (followed through
//      slaves/, however deep), for an overlay the disk under its upper directory.
//   3. Then by the disks' stable paths (where they sit: controller, port, target), compared
//      field by field, numbers by value (ata-2 before ata-10), other fields byte by byte
//      (PCI addresses are hexadecimal of fixed width). A disk whose path cannot be read
//      comes after those whose path can.
//   4. Last, for disks alike in all of the above, the kernel name (shorter first, then byte
//      order: sdb before sdaa).
//
// So a machine whose only disk is removable still has that disk as drive 0, and a card
// put into a reader never comes before the machine's own disks.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/disk_identity.h"

namespace vornel::platform::linux_backend::policy {

// The disks of `disks` that hold the file system at "/", by name.
std::vector<std::string> DisksHoldingRoot(const RootFacts& root, const std::vector<DiskFacts>& disks);

// Rule 1: a medium that can be taken out.
bool IsRemovableMedium(const DiskFacts& disk);

// Rule 3's comparison of two stable paths.
bool StablePathBefore(const std::string& a, const std::string& b);

// The kernel names of `disks`, drive 0 first.
std::vector<std::string> OrderPhysicalDrives(const std::vector<DiskFacts>& disks, const RootFacts& root);

}  // namespace vornel::platform::linux_backend::policy
