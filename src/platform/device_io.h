// Device I/O control on drives and SCSI ports. Requests and answers are the exact bytes the
// Windows call would carry.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kFileShareRead = 1;
constexpr std::uint32_t kFileShareWrite = 2;

struct DeviceIoResult {
  bool ok = false;
  std::vector<std::uint8_t> output;  // `outputSize` bytes: what the device wrote, zero after it
};

class DeviceIo {
 public:
  virtual ~DeviceIo() = default;
  // OPEN_EXISTING, no flags; nullopt for an invalid handle.
  virtual std::optional<Handle> CreateFileA(const std::string& name, std::uint32_t access, std::uint32_t share) = 0;
  virtual DeviceIoResult DeviceIoControl(Handle device, std::uint32_t code, const std::vector<std::uint8_t>& input,
                                         std::uint32_t outputSize) = 0;
  virtual void CloseHandle(Handle handle) = 0;
};

}  // namespace vornel::platform
