// The disks of this machine as plain facts: what sysfs and the udev database tell about each
// disk without opening its device node (bus, removable, device type, where it sits, serial),
// and the block devices between the file system at "/" and the disks under it. Read under
// the backend's file-tree root; none of it needs root. policy/drive_order.h decides from
// these facts how Windows would number the physical drives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform::linux_backend {

// \\.\PhysicalDrive0, 1, ... in the order of policy/drive_order.h, over the disks of
// /sys/block. Learnt once for the requests that follow each other within one exported call
// (see the definition); the order itself comes from the facts below.
std::vector<std::string> PhysicalDiskNames();
// sd*, nvme*n*, vd*, xvd*, hd*, mmcblk*: the kernel names of whole disks.
bool IsDiskName(const std::string& name);

// The serial number the kernel and udev report, from the first source that has one:
// ID_SERIAL_SHORT of the udev database, /sys/block/NAME/serial, device/serial, then the SCSI
// unit serial number page device/vpd_pg80. Trailing white space is dropped; a value of spaces
// only counts as none.
std::optional<std::string> DiskSerial(const std::string& name);

// STORAGE_BUS_TYPE values.
constexpr std::uint32_t kBusTypeScsi = 1, kBusTypeAta = 3, kBusTypeUsb = 7, kBusTypeSata = 11, kBusTypeSd = 12,
                        kBusTypeVirtual = 14, kBusTypeNvme = 17;

// One disk of /sys/block. A fact that could not be read is nullopt.
struct DiskFacts {
  std::string name;            // the kernel name ("sda"), which is how /sys/block lists it
  std::uint32_t busType = 0;   // from the name; for sd* from where the device sits
  std::optional<bool> removable;          // /sys/block/NAME/removable
  std::optional<std::string> deviceType;  // device/type: "MMC" (eMMC) or "SD" for a card, "0" for a SCSI disk
  // Where the device sits, in the style of /dev/disk/by-path ("pci-0000:00:17.0-ata-1-scsi-0:0:0"),
  // from its sysfs path with the numbers the kernel hands out in probe order left out.
  std::optional<std::string> stablePath;
  std::optional<std::string> serial;  // read only where asked for (ReadStorageFacts)
};

// Every disk of /sys/block with the facts the drive order needs (the serial is not read).
std::vector<DiskFacts> ReadDisks();
// The facts of one disk that the order needs.
DiskFacts ReadDiskFacts(const std::string& name);
// The serial and the bus: what the storage query answers. Kept to the serial's own sources,
// so the query costs little more than reading the serial itself.
DiskFacts ReadStorageFacts(const std::string& name);

// The by-path style text of a disk's sysfs location (the target of /sys/block/NAME, e.g.
// "../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"). Kept:
// PCI addresses, USB port paths, ATA ports, SCSI channel, target and LUN, platform and other
// device names. Left out: the kernel name, and the instance numbers the kernel counts up in
// probe order where a component above already says where the device sits (SCSI hosts,
// USB buses, NVMe controllers and subsystems, MMC hosts and card addresses, virtio devices).
// `namespaceId` is an NVMe disk's namespace.
std::string StablePathFromSysfs(const std::string& linkTarget, const std::optional<std::string>& namespaceId);

// A block device on the way from "/" down to the disks.
struct BlockDeviceFacts {
  std::string name;                        // "sda2", "dm-0", "md0"
  std::optional<std::string> partitionOf;  // a partition: the disk it is part of
  std::vector<std::string> slaves;         // device-mapper, MD: the devices it is built on (slaves/)
};

// The file system at "/" and the block devices below it.
struct RootFacts {
  std::string fsType;                  // "ext4", "overlay", "tmpfs"
  std::optional<std::string> device;   // its block device; an overlay's: the one under its upper directory
  std::vector<BlockDeviceFacts> below;  // the device and everything reached from it, once each
};

RootFacts ReadRootFacts();

// The upper directory an overlay's options name ("upperdir=/var/lib/x/diff"), escapes decoded.
std::optional<std::string> OverlayUpperDirectory(const std::string& superOptions);

// The serial of a unit serial number page (byte 1 the page code 0x80, bytes 2-3 the length).
std::optional<std::string> SerialFromVpdPage80(const std::optional<std::string>& page);

}  // namespace vornel::platform::linux_backend
