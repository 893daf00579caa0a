// The device I/O control requests of the drive identification, byte for byte: the SMART
// version block, command block and result block, the SCSI miniport identify buffer, the
// storage property query and the storage device descriptor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "probes/identify_record.h"

namespace vornel {

constexpr std::uint32_t SMART_GET_VERSION = 0x00074080;
constexpr std::uint32_t SMART_RCV_DRIVE_DATA = 0x0007C088;
constexpr std::uint32_t IOCTL_SCSI_MINIPORT = 0x0004D008;
constexpr std::uint32_t IOCTL_SCSI_MINIPORT_IDENTIFY = 0x001B0501;
constexpr std::uint32_t IOCTL_STORAGE_QUERY_PROPERTY = 0x002D1400;

constexpr std::uint8_t kIdentifyDeviceCommand = 0xEC;
constexpr std::uint8_t kIdentifyPacketDeviceCommand = 0xA1;

// GETVERSIONINPARAMS.
constexpr std::size_t kVersionBlockSize = 24;
constexpr std::size_t kVersionDeviceMapOffset = 3;
constexpr std::uint8_t kDeviceMapPacketBit = 0x10;

// SENDCMDINPARAMS: 36 bytes, of which the first 35 are sent with SendIdentifyCommand.
constexpr std::size_t kCommandBlockSize = 36;
constexpr std::size_t kCommandInputSize = 35;
constexpr std::size_t kCommandRegisterOffset = 10;
constexpr std::size_t kCommandDriveNumberOffset = 12;
using SmartCommandBlock = std::array<std::uint8_t, kCommandBlockSize>;

// SENDCMDOUTPARAMS: a 16-byte header, then the identify record.
constexpr std::size_t kResultRecordOffset = 16;
constexpr std::size_t kResultBlockSize = 531;

// SRB_IO_CONTROL followed by SENDCMDINPARAMS; the answer carries SENDCMDOUTPARAMS at 28.
constexpr std::size_t kMiniportHeaderSize = 28;
constexpr std::size_t kMiniportBufferSize = 560;
constexpr std::size_t kMiniportInputSize = 63;
constexpr std::uint32_t kMiniportTimeout = 10000;
constexpr std::uint32_t kMiniportDataLength = 532;
constexpr std::size_t kMiniportRecordOffset = kMiniportHeaderSize + kResultRecordOffset;  // 44
constexpr std::size_t kRecordModelByte = 54;  // first byte of the model number field

// STORAGE_PROPERTY_QUERY and the STORAGE_DEVICE_DESCRIPTOR buffer.
constexpr std::size_t kPropertyQuerySize = 12;
constexpr std::size_t kDescriptorBufferSize = 10000;
constexpr std::size_t kDescriptorSerialOffsetField = 24;

// The simple SMART method's block: command block and result in one allocation.
constexpr std::size_t kSimpleBlockSize = 548;
constexpr std::size_t kSimpleInputSize = 36;

// The device map of a version block (0 when the block is shorter than its fields).
std::uint8_t VersionDeviceMap(const std::vector<std::uint8_t>& versionBlock);

// IDENTIFY through SMART: buffer size 512, sector count and number 1, the drive/head register
// 0xA0 or 0xB0 by the drive number's lowest bit, the command and the drive number.
void FillIdentifyCommand(SmartCommandBlock& block, std::uint8_t command, std::uint8_t drive);

// The 560-byte miniport buffer asking target `target` for IDENTIFY DEVICE.
std::vector<std::uint8_t> MiniportIdentifyRequest(std::uint8_t target);

// The 12 zero bytes: the device property, the standard query.
std::vector<std::uint8_t> StoragePropertyQuery();

// The serial number offset field of a descriptor (0 when the bytes do not reach it).
std::uint32_t DescriptorSerialOffset(const std::vector<std::uint8_t>& descriptor);

// The record at `offset` of an answer; bytes the answer does not have read as zero.
IdentifyRecord RecordAt(const std::vector<std::uint8_t>& answer, std::size_t offset);

}  // namespace vornel
