// Building and reading the drive requests' blocks. Every read of a device's answer checks
// the answer's length first.
#include "probes/drive_requests.h"

#include <cstring>

#include "probes/little_endian.h"

namespace vornel {

// Needs at least 4 bytes, as the map is byte 3. Callers take the 0 of a short block as "no
// device".
std::uint8_t VersionDeviceMap(const std::vector<std::uint8_t>& versionBlock) {
  return versionBlock.size() > kVersionDeviceMapOffset ? versionBlock[kVersionDeviceMapOffset] : 0;
}

// Bytes 11 and 13 to 35 are not written, so the caller must pass a zeroed block.
void FillIdentifyCommand(SmartCommandBlock& block, std::uint8_t command, std::uint8_t drive) {
  Put32(&block[0], static_cast<std::uint32_t>(kIdentifyRecordBytes));  // buffer size
  block[4] = 0;                                                          // features
  block[5] = 1;                                                          // sector count
  block[6] = 1;                                                          // sector number
  block[7] = 0;                                                          // cylinder low
  block[8] = 0;                                                          // cylinder high
  // Drive 0 gives 0xA0, drive 1 gives 0xA0 | 0x10 = 0xB0.
  block[9] = static_cast<std::uint8_t>(0xA0 | ((drive & 1) << 4));       // drive/head
  block[kCommandRegisterOffset] = command;
  block[kCommandDriveNumberOffset] = drive;
}

std::vector<std::uint8_t> MiniportIdentifyRequest(std::uint8_t target) {
  std::vector<std::uint8_t> buffer(kMiniportBufferSize, 0);
  Put32(&buffer[0], static_cast<std::uint32_t>(kMiniportHeaderSize));
  // Eight characters without a terminator fill bytes 4 to 11; the timeout follows directly at 12.
  std::memcpy(&buffer[4], "SCSIDISK", 8);
  Put32(&buffer[12], kMiniportTimeout);
  Put32(&buffer[16], IOCTL_SCSI_MINIPORT_IDENTIFY);
  Put32(&buffer[20], 0);
  Put32(&buffer[24], kMiniportDataLength);
  // Command block offsets count from the end of the header, so the command lands at 28 + 10 = 38.
  buffer[kMiniportHeaderSize + kCommandRegisterOffset] = kIdentifyDeviceCommand;
  buffer[kMiniportHeaderSize + kCommandDriveNumberOffset] = target;
  return buffer;
}

std::vector<std::uint8_t> StoragePropertyQuery() { return std::vector<std::uint8_t>(kPropertyQuerySize, 0); }

// Checks only that the field's bytes 24 to 27 exist. The offset read from them may still point
// past the descriptor's end.
std::uint32_t DescriptorSerialOffset(const std::vector<std::uint8_t>& descriptor) {
  if (descriptor.size() < kDescriptorSerialOffsetField + 4) return 0;
  const std::uint8_t* at = &descriptor[kDescriptorSerialOffsetField];
  // The top byte is widened to unsigned first, because shifting a value of 0x80 or more by 24
  // would overflow an int.
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

IdentifyRecord RecordAt(const std::vector<std::uint8_t>& answer, std::size_t offset) {
  // Without this test the subtraction below would wrap for an offset past the end. A 100-byte
  // answer read at 16 leaves 84 bytes, the first 42 words.
  if (offset >= answer.size()) return IdentifyRecord{};
  return IdentifyRecordFromBytes(answer.data() + offset, answer.size() - offset);
}

}  // namespace vornel
