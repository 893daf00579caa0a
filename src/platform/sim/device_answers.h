// The bytes a simulated drive answers to device I/O control requests, laid out exactly as
// the Windows structures: GETVERSIONINPARAMS, SENDCMDOUTPARAMS, the SCSI miniport buffer
// (SRB_IO_CONTROL + SENDCMDOUTPARAMS) and STORAGE_DEVICE_DESCRIPTOR.
#pragma once

#include "platform/device_io.h"
#include "platform/sim/machine.h"

namespace vornel::sim::detail {

constexpr std::uint32_t kSmartGetVersion = 0x00074080;
constexpr std::uint32_t kSmartRcvDriveData = 0x0007C088;
constexpr std::uint32_t kIoctlScsiMiniport = 0x0004D008;
constexpr std::uint32_t kIoctlScsiMiniportIdentify = 0x001B0501;
constexpr std::uint32_t kIoctlStorageQueryProperty = 0x002D1400;

// The 512 bytes of an IDENTIFY answer: 256 little-endian words.
Bytes IdentifyBytes(const IdentifyModel& identify);

// Writes `text` into words first..first+count/2-1, space padded, first character in the high
// byte. False when the text is longer than the field.
bool WriteIdentifyText(IdentifyModel& identify, std::size_t firstWord, std::size_t characters, const std::string& text);

// The answer of `device` to one request; the output always has `outputSize` bytes.
platform::DeviceIoResult AnswerRequest(const DeviceModel& device, std::uint32_t code, const Bytes& input,
                                       std::uint32_t outputSize);

}  // namespace vornel::sim::detail
