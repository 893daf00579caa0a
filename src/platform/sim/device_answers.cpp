// What a simulated drive answers, byte for byte. Each request checks what the Windows driver
// checks (buffer sizes, the miniport signature and control code, the query type) and fails
// the way the driver fails; a request the device model does not describe fails too.
#include "platform/sim/device_answers.h"

#include <algorithm>
#include <cstring>

#include "probes/little_endian.h"

namespace vornel::sim::detail {
namespace {

constexpr std::size_t kVersionBlockSize = 24;           // GETVERSIONINPARAMS
constexpr std::size_t kCommandInputMinimum = 32;        // sizeof(SENDCMDINPARAMS) - 1
constexpr std::size_t kResultHeaderSize = 16;           // SENDCMDOUTPARAMS up to bBuffer
constexpr std::size_t kIdentifySize = 512;
constexpr std::size_t kSrbHeaderSize = 28;              // SRB_IO_CONTROL
constexpr std::size_t kDescriptorHeaderSize = 40;       // sizeof(STORAGE_DEVICE_DESCRIPTOR)
constexpr std::size_t kDescriptorSerialOffsetField = 24;
constexpr std::uint32_t kFarOffset = 0x10000;
constexpr std::uint8_t kIdentifyDevice = 0xEC;
constexpr std::uint8_t kIdentifyPacketDevice = 0xA1;

platform::DeviceIoResult Failed(std::uint32_t outputSize) {
  platform::DeviceIoResult result;
  result.output.assign(outputSize, 0);
  return result;
}

// Copies `answer` into an output of `outputSize` bytes, zero after it.
platform::DeviceIoResult Succeeded(const Bytes& answer, std::uint32_t outputSize) {
  platform::DeviceIoResult result;
  result.ok = true;
  result.output.assign(outputSize, 0);
  std::copy_n(answer.begin(), std::min<std::size_t>(answer.size(), outputSize), result.output.begin());
  return result;
}

const IdentifyModel* IdentifyFor(const DeviceModel& device, std::uint8_t command) {
  if (command == kIdentifyDevice) return device.identify ? &*device.identify : nullptr;
  if (command == kIdentifyPacketDevice) {
    if (device.packetIdentify) return &*device.packetIdentify;
    return device.identify ? &*device.identify : nullptr;
  }
  return nullptr;  // SMART commands and the rest are not described
}

// SENDCMDOUTPARAMS: buffer size 512, driver status zero, then the identify record.
Bytes CommandResult(const IdentifyModel& identify) {
  Bytes result(kResultHeaderSize, 0);
  Put32(result, 0, kIdentifySize);
  const Bytes record = IdentifyBytes(identify);
  result.insert(result.end(), record.begin(), record.end());
  return result;
}

platform::DeviceIoResult SmartVersion(const DeviceModel& device, std::uint32_t outputSize) {
  if (!device.smartVersion || !device.smartVersion->ok || outputSize < kVersionBlockSize) return Failed(outputSize);
  Bytes block(kVersionBlockSize, 0);
  block[0] = 1;  // version
  block[1] = 1;  // revision
  block[3] = device.smartVersion->deviceMap;
  Put32(block, 4, 0x7);  // CAP_ATA_ID_CMD | CAP_ATAPI_ID_CMD | CAP_SMART_CMD
  return Succeeded(block, outputSize);
}

platform::DeviceIoResult SmartReceive(const DeviceModel& device, const Bytes& input, std::uint32_t outputSize) {
  if (input.size() < kCommandInputMinimum || outputSize < kResultHeaderSize + kIdentifySize) return Failed(outputSize);
  const IdentifyModel* identify = IdentifyFor(device, input[10]);
  if (identify == nullptr || !identify->ok) return Failed(outputSize);
  return Succeeded(CommandResult(*identify), outputSize);
}

platform::DeviceIoResult Miniport(const DeviceModel& device, const Bytes& input, std::uint32_t outputSize) {
  const std::size_t command = kSrbHeaderSize + 10;
  const std::size_t driveNumber = kSrbHeaderSize + 12;
  if (input.size() <= driveNumber || outputSize < kSrbHeaderSize + kResultHeaderSize + kIdentifySize) return Failed(outputSize);
  if (Get32(input, 0) != kSrbHeaderSize || std::memcmp(input.data() + 4, "SCSIDISK", 8) != 0 ||
      Get32(input, 16) != kIoctlScsiMiniportIdentify || input[command] != kIdentifyDevice) {
    return Failed(outputSize);
  }
  const auto target = device.targets.find(input[driveNumber]);
  if (target == device.targets.end() || !target->second.ok) return Failed(outputSize);
  const IdentifyModel blank;
  const IdentifyModel& identify = target->second.identify ? *target->second.identify : blank;
  Bytes answer(input.begin(), input.begin() + kSrbHeaderSize);
  Put32(answer, 20, 0);  // return code
  const Bytes result = CommandResult(identify);
  answer.insert(answer.end(), result.begin(), result.end());
  return Succeeded(answer, outputSize);
}

Bytes Descriptor(const StorageQueryModel& query) {
  if (query.bytes) return *query.bytes;
  Bytes descriptor(kDescriptorHeaderSize, 0);
  std::uint32_t offset = 0;
  if (query.serial) offset = static_cast<std::uint32_t>(kDescriptorHeaderSize);
  if (query.serialOffset) offset = *query.serialOffset;
  // The string goes where the offset points when that lies after the fixed fields; an offset
  // into the fixed fields or far beyond any buffer is only written into the offset field.
  if (query.serial && offset >= kDescriptorHeaderSize && offset <= kFarOffset) {
    descriptor.resize(offset, 0);
    descriptor.insert(descriptor.end(), query.serial->begin(), query.serial->end());
    descriptor.push_back(0);
  }
  Put32(descriptor, 0, static_cast<std::uint32_t>(kDescriptorHeaderSize));  // Version
  Put32(descriptor, 4, static_cast<std::uint32_t>(descriptor.size()));      // Size
  Put32(descriptor, 28, 11);                                                 // BusType: SATA
  Put32(descriptor, kDescriptorSerialOffsetField, offset);
  return descriptor;
}

platform::DeviceIoResult StorageQuery(const DeviceModel& device, const Bytes& input, std::uint32_t outputSize) {
  // STORAGE_PROPERTY_QUERY: StorageDeviceProperty (0), PropertyStandardQuery (0).
  if (!device.storageQuery || !device.storageQuery->ok || input.size() < 8 || Get32(input, 0) != 0 ||
      Get32(input, 4) != 0 || outputSize < 8) {
    return Failed(outputSize);
  }
  return Succeeded(Descriptor(*device.storageQuery), outputSize);
}

}  // namespace

Bytes IdentifyBytes(const IdentifyModel& identify) {
  Bytes bytes(kIdentifySize, 0);
  for (std::size_t i = 0; i < identify.words.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(identify.words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(identify.words[i] >> 8);
  }
  return bytes;
}

bool WriteIdentifyText(IdentifyModel& identify, std::size_t firstWord, std::size_t characters, const std::string& text) {
  if (text.size() > characters) return false;
  for (std::size_t i = 0; i < characters; i += 2) {
    const auto high = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    const auto low = static_cast<std::uint8_t>(i + 1 < text.size() ? text[i + 1] : ' ');
    identify.words[firstWord + i / 2] = static_cast<std::uint16_t>((high << 8) | low);
  }
  return true;
}

platform::DeviceIoResult AnswerRequest(const DeviceModel& device, std::uint32_t code, const Bytes& input,
                                       std::uint32_t outputSize) {
  switch (code) {
    case kSmartGetVersion: return SmartVersion(device, outputSize);
    case kSmartRcvDriveData: return SmartReceive(device, input, outputSize);
    case kIoctlScsiMiniport: return Miniport(device, input, outputSize);
    case kIoctlStorageQueryProperty: return StorageQuery(device, input, outputSize);
    default: return Failed(outputSize);
  }
}

}  // namespace vornel::sim::detail
