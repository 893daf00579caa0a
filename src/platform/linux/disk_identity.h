// The disks of this machine as Windows numbers its physical drives, and what the kernel and
// udev tell about each without opening its device node: its serial number and its bus. Read under the backend's file-tree root; none of it needs
// root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform::linux_backend {

// sd*, nvme*n*, vd*, xvd*, hd*, mmcblk* of /sys/block, in name order: \\.\PhysicalDrive0 is
// the first of them.
std::vector<std::string> PhysicalDiskNames();
bool IsDiskName(const std::string& name);

// The serial number the kernel and udev report, from the first source that has one:
// ID_SERIAL_SHORT of the udev database, /sys/block/NAME/serial, device/serial, then the SCSI
// unit serial number page device/vpd_pg80. Trailing white space is dropped; a value of spaces
// only counts as none.
std::optional<std::string> DiskSerial(const std::string& name);

// STORAGE_BUS_TYPE values.
constexpr std::uint32_t kBusTypeScsi = 1, kBusTypeAta = 3, kBusTypeUsb = 7, kBusTypeSata = 11, kBusTypeSd = 12,
                        kBusTypeVirtual = 14, kBusTypeNvme = 17;

struct DiskFacts {
  std::string name;  // "sda"
  std::optional<std::string> serial;
  std::uint32_t busType = 0;
};

// The serial and the bus: what the storage query answers. Kept to the serial's own sources,
// so the query costs little more than reading the serial itself.
DiskFacts ReadDiskFacts(const std::string& name);


// The serial of a unit serial number page (byte 1 the page code 0x80, bytes 2-3 the length).
std::optional<std::string> SerialFromVpdPage80(const std::optional<std::string>& page);

}  // namespace vornel::platform::linux_backend
