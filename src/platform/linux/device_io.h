// Device I/O control of the Linux backend: \\.\PhysicalDriveN is the N-th disk of the drive
// order (policy/drive_order.h), \\.\Scsi0: the first SCSI port with the first two disks as
// its targets 0 and 1.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device_io.h"
#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {

class LinuxDeviceIo : public DeviceIo {
 public:
  std::optional<Handle> CreateFileA(const std::string& name, std::uint32_t access, std::uint32_t share) override;
  DeviceIoResult DeviceIoControl(Handle device, std::uint32_t code, const std::vector<std::uint8_t>& input,
                                 std::uint32_t outputSize) override;
  void CloseHandle(Handle handle) override;

 private:
  struct Target {
    std::string disk;  // "sda"
    UniqueFd node;     // open only when the device was opened for reading and writing
  };
  struct OpenDevice {
    bool scsiPort = false;
    std::vector<Target> targets;  // one for a physical drive, up to two for the SCSI port
  };

  std::mutex m_mutex;
  std::map<Handle, OpenDevice> m_devices;
  Handle m_next = 0x1000;
};

}  // namespace vornel::platform::linux_backend
