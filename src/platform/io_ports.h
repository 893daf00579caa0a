// The IDE ports of Windows 9x: one port access of 1, 2 or 4 bytes, made by the routine a call
// gate leads to. The core places the gate in the global descriptor table through
// FirmwareAccess (platform/firmware_access.h) for each access. Windows 9x only: on the NT
// family, and on Linux, input reads 0 and output goes nowhere.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

class IoPorts {
 public:
  virtual ~IoPorts() = default;

  virtual std::uint32_t PortIn(std::uint16_t port, int width) = 0;
  virtual void PortOut(std::uint16_t port, int width, std::uint32_t value) = 0;
  // The address of the routine a port call gate leads to (not a system call: no trace).
  virtual std::uint32_t PortRoutineAddress() { return 0; }
};

}  // namespace vornel::platform
