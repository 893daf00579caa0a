// ATA IDENTIFY through the SCSI generic pass-through and the legacy IDE identity request, and
// the Windows blocks the backend answers device I/O control with.
#include "platform/linux/ata_identify.h"

#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "probes/little_endian.h"

namespace vornel::platform::linux_backend {
namespace {

// In milliseconds, the unit SG_IO takes, and it bounds each pass-through attempt separately.
constexpr unsigned kIdentifyTimeoutMs = 5000;
constexpr std::size_t kDescriptorFixedSize = 40;  // sizeof(STORAGE_DEVICE_DESCRIPTOR)

// SG_IO blocks until the command ends, so the header may point at buffers on this stack frame.
// Every failure comes back as nullopt, which lets IdentifyDisk try its other route.
std::optional<AtaRecord> IdentifyThroughSgIo(int fd, std::uint8_t command) {
  AtaRecord record{};
  std::array<std::uint8_t, 16> cdb = AtaPassThroughCdb(command);
  std::array<std::uint8_t, 32> sense{};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = static_cast<unsigned char>(cdb.size());
  io.mx_sb_len = static_cast<unsigned char>(sense.size());
  io.dxfer_len = static_cast<unsigned>(record.size());
  io.dxferp = record.data();
  io.cmdp = cdb.data();
  io.sbp = sense.data();
  io.timeout = kIdentifyTimeoutMs;
  if (::ioctl(fd, SG_IO, &io) != 0) return std::nullopt;
  // A successful ioctl only means the request was carried through; the device, the host adapter
  // and the driver each report their own outcome here.
  if (io.status != 0 || io.host_status != 0 || io.driver_status != 0) return std::nullopt;
  if (io.resid > 0) return std::nullopt;  // the drive sent less than a record
  // An all-zero record names no drive, so it counts as no answer.
  if (std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; })) return std::nullopt;
  return record;
}

std::optional<AtaRecord> IdentifyThroughHdio(int fd) {
  AtaRecord record{};
  if (::ioctl(fd, HDIO_GET_IDENTITY, record.data()) != 0) return std::nullopt;
  return DriveOrderStrings(record);
}

// With no text the offset field keeps its 0, which marks the string as not reported.
void AppendString(std::vector<std::uint8_t>& descriptor, std::size_t offsetField, const std::optional<std::string>& text) {
  if (!text) return;
  // The offset is taken before the block grows: after the 40 fixed bytes, an 8-character serial
  // starts at 40 and the block becomes 49 bytes long.
  const std::size_t at = descriptor.size();
  Put32(descriptor, offsetField, static_cast<std::uint32_t>(at));
  descriptor.resize(at + text->size() + 1, 0);  // the string and its NUL
  std::memcpy(descriptor.data() + at, text->data(), text->size());
}

}  // namespace

std::array<std::uint8_t, 16> AtaPassThroughCdb(std::uint8_t command) {
  std::array<std::uint8_t, 16> cdb{};
  cdb[0] = 0x85;        // ATA PASS-THROUGH (16)
  cdb[1] = 4 << 1;      // protocol: PIO data-in
  cdb[2] = 0x0E;        // T_DIR from the device, BYTE_BLOCK, T_LENGTH in the sector count
  cdb[6] = 1;           // one sector
  cdb[14] = command;
  return cdb;
}

AtaRecord DriveOrderStrings(const AtaRecord& hdioRecord) {
  AtaRecord record = hdioRecord;
  const struct {
    std::size_t firstWord, lastWord;
  } kFields[] = {{10, 19}, {23, 26}, {27, 46}};
  for (const auto& field : kFields) {
    // Both word bounds are inclusive: words 10 to 19 are bytes 20 to 39, and the first swap
    // exchanges bytes 20 and 21.
    for (std::size_t word = field.firstWord; word <= field.lastWord; ++word) std::swap(record[2 * word], record[2 * word + 1]);
  }
  return record;
}

std::optional<AtaRecord> IdentifyDisk(int fd, std::uint8_t command) {
  if (auto record = IdentifyThroughSgIo(fd, command)) return record;
  // HDIO_GET_IDENTITY takes no command byte, so it cannot stand in for the packet command.
  if (command == kIdentifyDeviceCommand) return IdentifyThroughHdio(fd);
  return std::nullopt;
}

std::vector<std::uint8_t> SmartVersionBlock(std::uint8_t deviceMap, std::uint32_t outputSize) {
  // At least 24 bytes are allocated so the fixed writes below stay in bounds even for a smaller
  // `outputSize`; the last resize then cuts the block to the requested length.
  std::vector<std::uint8_t> block(std::max<std::size_t>(outputSize, 24), 0);
  block[0] = 1;
  block[1] = 1;
  block[3] = deviceMap;
  Put32(block, 4, 0x7);  // CAP_ATA_ID_CMD | CAP_ATAPI_ID_CMD | CAP_SMART_CMD
  block.resize(outputSize);
  return block;
}

std::vector<std::uint8_t> SmartResultBlock(const AtaRecord& record, std::uint32_t outputSize) {
  std::vector<std::uint8_t> block(16 + record.size(), 0);
  Put32(block, 0, static_cast<std::uint32_t>(record.size()));
  std::copy(record.begin(), record.end(), block.begin() + 16);
  // The full block is 528 bytes: a request for 600 gets 72 zero bytes at the end, a shorter one
  // loses the record's tail.
  block.resize(outputSize, 0);
  return block;
}

std::vector<std::uint8_t> StorageDeviceDescriptor(const DiskFacts& facts, std::uint32_t outputSize) {
  std::vector<std::uint8_t> descriptor(kDescriptorFixedSize, 0);
  Put32(descriptor, 0, static_cast<std::uint32_t>(kDescriptorFixedSize));  // Version
  descriptor[8] = 0;                                                         // DeviceType: direct access
  // Vendor, product and revision offsets stay 0 (not reported): only the serial is read.
  AppendString(descriptor, 24, facts.serial);
  Put32(descriptor, 28, facts.busType);
  // Written after the serial is appended and before the resize, so it holds the whole length: with
  // a total of 49 and an `outputSize` of 8, the caller gets just the header but can read 49 from
  // it.
  Put32(descriptor, 4, static_cast<std::uint32_t>(descriptor.size()));  // Size
  descriptor.resize(outputSize, 0);
  return descriptor;
}

}  // namespace vornel::platform::linux_backend
