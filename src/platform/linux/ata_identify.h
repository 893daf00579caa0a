// ATA IDENTIFY on a Linux disk node, and the Windows blocks its answer travels in: the
// SMART version block and result block (GETVERSIONINPARAMS, SENDCMDOUTPARAMS) and the
// storage device descriptor (STORAGE_DEVICE_DESCRIPTOR), laid out as Windows lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/linux/disk_identity.h"
#include "probes/drive_requests.h"

namespace vornel::platform::linux_backend {

// The ATA commands are the core's: kIdentifyDeviceCommand (0xEC), kIdentifyPacketDeviceCommand (0xA1).
using vornel::kIdentifyDeviceCommand;
using vornel::kIdentifyPacketDeviceCommand;

using AtaRecord = std::array<std::uint8_t, 512>;

// The 16 bytes of ATA PASS-THROUGH (16) for a PIO data-in command of one sector.
std::array<std::uint8_t, 16> AtaPassThroughCdb(std::uint8_t command);

// HDIO_GET_IDENTITY hands the serial, firmware and model fields with their characters in
// reading order; this puts them back in the order the drive sends them (first character in
// the high byte of each word).
AtaRecord DriveOrderStrings(const AtaRecord& hdioRecord);

// IDENTIFY `command` on the open disk node: SG_IO ATA pass-through, else HDIO_GET_IDENTITY
// (IDENTIFY DEVICE only). Nothing when the disk does not answer (NVMe, virtio, a bridge
// without pass-through).
std::optional<AtaRecord> IdentifyDisk(int fd, std::uint8_t command);

// GETVERSIONINPARAMS: version 1, revision 1, the device map, the ATA, ATAPI and SMART
// capabilities.
std::vector<std::uint8_t> SmartVersionBlock(std::uint8_t deviceMap, std::uint32_t outputSize);
// SENDCMDOUTPARAMS: buffer size 512, no driver error, then the record; `outputSize` bytes.
std::vector<std::uint8_t> SmartResultBlock(const AtaRecord& record, std::uint32_t outputSize);
// STORAGE_DEVICE_DESCRIPTOR with the serial string after the fixed fields and the bus type;
// cut to `outputSize` bytes, `Size` telling the whole length.
std::vector<std::uint8_t> StorageDeviceDescriptor(const DiskFacts& facts, std::uint32_t outputSize);

}  // namespace vornel::platform::linux_backend
