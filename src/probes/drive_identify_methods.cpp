// The drive identification methods: SMART IDENTIFY on the first physical drive, the SCSI
// miniport identify on the first two targets of the first SCSI port, IDENTIFY DEVICE through
// the primary IDE channel's ports (Windows 9x), the storage descriptor's serial string, and
// the simple SMART request. Each opens the device for one call and closes it on every path;
// the result blocks live on the call, so calls from several threads never share them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "collector/hardware_collector.h"
#include "platform/platform.h"
#include "platform/scoped.h"
#include "probes/descriptor_string.h"
#include "probes/drive_requests.h"
#include "probes/io_ports.h"

namespace vornel {
namespace {

constexpr const char* kPhysicalDrive0 = "\\\\.\\PhysicalDrive0";
// The trailing colon belongs to the Windows name of a SCSI adapter port; PhysicalDrive names carry
// none.
constexpr const char* kScsiPort0 = "\\\\.\\Scsi0:";
constexpr std::uint32_t kReadWrite = platform::kGenericRead | platform::kGenericWrite;
constexpr std::uint32_t kShareReadWrite = platform::kFileShareRead | platform::kFileShareWrite;
constexpr std::uint32_t kFileShareDelete = 4;
// Keep this the same port as the digit in kScsiPort0. It only enters the drive number handed to
// StoreIdentifyTexts.
constexpr int kScsiPortNumber = 0;

// The primary IDE channel.
constexpr std::uint16_t kIdeDataPort = 0x1F0;
constexpr std::uint16_t kIdeDriveHeadPort = 0x1F6;
// One port address, two registers: a read gives the drive's status, a write starts a command.
constexpr std::uint16_t kIdeStatusCommandPort = 0x1F7;
constexpr std::uint32_t kStatusError = 0x01;
constexpr std::uint32_t kStatusDataRequest = 0x08;
constexpr std::uint32_t kStatusReady = 0x40;
// Bounds the number of reads, not the time, so the longest wait depends on how fast the port
// answers.
constexpr int kStatusReadLimit = 99999;

platform::DeviceIo& Devices() { return platform::Current().deviceIo; }

ScopedDeviceHandle OpenDevice(const char* name, std::uint32_t access, std::uint32_t share) {
  return ScopedDeviceHandle(Devices().CreateFileA(name, access, share));
}

// The output comes back even when the call failed, so a caller must look at `ok` or at the block's
// length before relying on it.
std::vector<std::uint8_t> SmartVersion(const ScopedDeviceHandle& device, bool& ok) {
  const platform::DeviceIoResult answer = Devices().DeviceIoControl(device.Get(), SMART_GET_VERSION, {}, kVersionBlockSize);
  ok = answer.ok;
  return answer.output;
}

// SMART_RCV_DRIVE_DATA with the first 35 bytes of the command block into a 531-byte result.
bool SendIdentifyCommand(platform::Handle device, SmartCommandBlock& block, std::vector<std::uint8_t>& result,
                         std::uint8_t command, std::uint8_t drive) {
  FillIdentifyCommand(block, command, drive);
  const std::vector<std::uint8_t> input(block.begin(), block.begin() + kCommandInputSize);
  platform::DeviceIoResult answer =
      Devices().DeviceIoControl(device, SMART_RCV_DRIVE_DATA, input, static_cast<std::uint32_t>(kResultBlockSize));
  // Replaces the caller's buffer whether or not the call succeeded, and the new size is whatever
  // came back. RecordAt copes with a short one.
  result = std::move(answer.output);
  return answer.ok;
}

// Polls the status port until `done` holds for a status read; the last status read, or
// nothing when the limit ran out first.
template <typename Done>
std::optional<std::uint32_t> WaitForStatus(Done done) {
  for (int read = 0; read < kStatusReadLimit; ++read) {
    // Reset for each read because ReadIoPort leaves the value alone when it finds no free table
    // entry. The status then stays 0, which neither caller's condition accepts, and the wait runs
    // out instead of acting on an old value.
    std::uint32_t status = 0;
    ReadIoPort(kIdeStatusCommandPort, &status, 1);
    if (done(status)) return status;
  }
  return std::nullopt;
}

}  // namespace

// Each call overwrites all three text fields whatever the drive number, so the last record stored
// is the one that stays. The fields must be at least 256 bytes long.
void CHardwareCollector::StoreIdentifyTexts(int /*drive*/, const std::array<std::uint32_t, 256>& record) {
  const auto store = [](char* field, const std::string& text) {
    std::memset(field, 0, 256);
    // At most 255 bytes are copied over the cleared 256, so the text stays zero-terminated. A
    // model number, words 27 to 46, is at most 40 characters.
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 255));
  };
  store(m_driveModel, IdentifyWordsToText(record, kModelFirstWord, kModelLastWord));
  store(m_driveSerial, IdentifyWordsToText(record, kSerialFirstWord, kSerialLastWord));
  store(m_driveRevision, IdentifyWordsToText(record, kRevisionFirstWord, kRevisionLastWord));
}

int CHardwareCollector::IdentifyDriveSmart() {
  try {
    const ScopedDeviceHandle device = OpenDevice(kPhysicalDrive0, kReadWrite, kShareReadWrite);
    if (!device) return 0;
    bool versionOk = false;
    const std::uint8_t deviceMap = VersionDeviceMap(SmartVersion(device, versionOk));
    // Zero stands both for a map without devices and for a block too short to hold the map; either
    // way no command is sent.
    if (deviceMap == 0) return 0;
    // The packet bit selects the command: a map of 0x01 leads to 0xEC, a map of 0x11 to 0xA1.
    const std::uint8_t command =
        (deviceMap & kDeviceMapPacketBit) != 0 ? kIdentifyPacketDeviceCommand : kIdentifyDeviceCommand;
    SmartCommandBlock block{};
    std::vector<std::uint8_t> result(kResultBlockSize, 0);
    if (!SendIdentifyCommand(device.Get(), block, result, command, 0)) return 0;
    StoreIdentifyTexts(0, RecordAt(result, kResultRecordOffset));
    return 1;
  } catch (...) {
    return 0;
  }
}

// Asks targets 0 and 1 in turn and succeeds if at least one gave a usable record. When both do,
// the fields end up holding target 1's texts.
int CHardwareCollector::IdentifyDriveScsi() {
  try {
    const ScopedDeviceHandle device = OpenDevice(kScsiPort0, kReadWrite, kShareReadWrite);
    if (!device) return 0;
    bool answered = false;
    for (std::uint8_t target = 0; target < 2; ++target) {
      const platform::DeviceIoResult answer = Devices().DeviceIoControl(
          device.Get(), IOCTL_SCSI_MINIPORT,
          [&] {
            std::vector<std::uint8_t> request = MiniportIdentifyRequest(target);
            // Cuts the 560-byte buffer to the 28-byte header plus 35 command bytes. The last byte
            // the request sets, the drive number at 28 + 12 = 40, is still inside the 63.
            request.resize(kMiniportInputSize);
            return request;
          }(),
          static_cast<std::uint32_t>(kMiniportBufferSize));
      // A target that refuses does not end the loop, so target 1 is asked even when target 0 is
      // absent.
      if (!answer.ok) continue;
      const IdentifyRecord record = RecordAt(answer.output, kMiniportRecordOffset);
      // Byte 54 is the low byte of word 27, hence the halved index and the mask. An answer shorter
      // than 44 + 55 = 99 bytes reads as zero here and is skipped as well.
      if ((record[kRecordModelByte / 2] & 0xFF) == 0) continue;  // no model number
      StoreIdentifyTexts(target + 2 * kScsiPortNumber, record);
      answered = true;
    }
    return answered ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Runs the ATA exchange by hand: wait for the drive, select it, write the command, wait for data,
// then read 256 words. The order matters, since the data port holds the record only after the
// command has completed.
int CHardwareCollector::IdentifyDrivePorts() {
  try {
    // An error bit also ends this wait, as it may be left from an earlier command; only the second
    // wait treats it as failure.
    if (!WaitForStatus([](std::uint32_t s) { return (s & (kStatusReady | kStatusError)) != 0; })) return 0;
    std::uint32_t value = 0xA0;  // master device
    WriteIoPort(kIdeDriveHeadPort, &value, 1);
    value = kIdentifyDeviceCommand;
    WriteIoPort(kIdeStatusCommandPort, &value, 1);
    const auto status = WaitForStatus([](std::uint32_t s) {
      // Data may be read only when ready and data request are both set: 0x58 passes, 0x50 keeps
      // polling. The error bit ends the wait early, so 0x51 stops it and the next line returns 0.
      return (s & (kStatusReady | kStatusDataRequest)) == (kStatusReady | kStatusDataRequest) || (s & kStatusError) != 0;
    });
    if (!status || (*status & kStatusError) != 0) return 0;
    IdentifyRecord record{};
    // Every 16-bit read of the data port delivers the record's next word, so all 256 are read in
    // order even though only a few are used.
    for (std::uint32_t& word : record) {
      std::uint32_t data = 0;
      ReadIoPort(kIdeDataPort, &data, 2);
      // Keeps the upper half of each element zero, as IdentifyRecord requires.
      word = data & 0xFFFF;
    }
    StoreIdentifyTexts(0, record);
    return 1;
  } catch (...) {
    return 0;
  }
}

bool CHardwareCollector::QueryDriveSerialProperty() {
  // Windows lets a property query through on a handle opened with no access rights, whereas the
  // SMART requests need read and write access.
  const ScopedDeviceHandle device = OpenDevice(kPhysicalDrive0, 0, kShareReadWrite);
  if (!device) return false;
  const platform::DeviceIoResult answer = Devices().DeviceIoControl(
      device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, StoragePropertyQuery(), static_cast<std::uint32_t>(kDescriptorBufferSize));
  if (!answer.ok) return false;
  const std::string serial = DecodeDescriptorString(answer.output, DescriptorSerialOffset(answer.output), true);
  // Cleared before the check, so a rejected serial leaves the field empty. The earlier returns
  // leave the previous serial in place.
  std::memset(m_driveSerial, 0, sizeof m_driveSerial);
  if (!IsDescriptorSerial(serial)) return false;
  // The last byte is never written and stays zero as the terminator.
  std::memcpy(m_driveSerial, serial.data(), std::min(serial.size(), sizeof m_driveSerial - 1));
  return m_driveSerial[0] != '\0';
}

bool CHardwareCollector::IdentifyDriveSmartSimple() {
  const ScopedDeviceHandle device = OpenDevice(kPhysicalDrive0, kReadWrite, kShareReadWrite | kFileShareDelete);
  if (!device) return false;
  bool versionOk = false;
  // Only the success of the call counts here. The device map is not consulted, so the command
  // below is 0xEC for every device.
  SmartVersion(device, versionOk);
  if (!versionOk) return false;  // the device is still closed on the way out
  // One zeroed block in which only the command register is set; unlike in FillIdentifyCommand, the
  // buffer size, sector and drive/head bytes stay 0. Its first 36 bytes are sent and its full size
  // is the room for the answer.
  std::vector<std::uint8_t> block(kSimpleBlockSize, 0);
  block[kCommandRegisterOffset] = kIdentifyDeviceCommand;
  const std::vector<std::uint8_t> input(block.begin(), block.begin() + kSimpleInputSize);
  const platform::DeviceIoResult answer =
      Devices().DeviceIoControl(device.Get(), SMART_RCV_DRIVE_DATA, input, static_cast<std::uint32_t>(kSimpleBlockSize));
  if (!answer.ok) return false;
  StoreIdentifyTexts(0, RecordAt(answer.output, kResultRecordOffset));
  return true;
}

}  // namespace vornel
