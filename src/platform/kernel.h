// Kernel services: version, system directory, drives and volumes, computer name, system
// information, process id and the system code page.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

struct OsVersion {
  std::uint32_t majorVersion = 0;
  std::uint32_t minorVersion = 0;
  std::uint32_t buildNumber = 0;
  std::uint32_t platformId = 0;  // 2: the NT family, 1: Windows 9x
};

struct VolumeInformationRequest {
  std::uint32_t labelSize = 0;           // 0: the label is not asked for
  std::uint32_t fileSystemNameSize = 0;  // 0: the file-system name is not asked for
};

struct VolumeInformation {
  std::string label;
  std::uint32_t serialNumber = 0;
  std::uint32_t maximumComponentLength = 0;
  std::uint32_t fileSystemFlags = 0;
  std::string fileSystemName;
};

struct SystemInfo {
  std::uint32_t pageSize = 0;
  std::uint32_t numberOfProcessors = 0;
};

constexpr std::uint32_t kDriveUnknown = 0;
constexpr std::uint32_t kDriveNoRootDir = 1;
constexpr std::uint32_t kDriveRemovable = 2;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kDriveRemote = 4;
constexpr std::uint32_t kDriveCdrom = 5;

class KernelServices {
 public:
  virtual ~KernelServices() = default;

  // GetVersionExA on a record of 148 bytes; nullopt when the call fails.
  virtual std::optional<OsVersion> GetVersionExA() = 0;
  // The system directory path; nullopt when it cannot be read.
  virtual std::optional<std::string> GetSystemDirectoryA() = 0;
  // The root paths ("C:\\", "D:\\", ...) in the system's order; empty when there are none.
  virtual std::vector<std::string> GetLogicalDriveStringsA() = 0;
  virtual std::uint32_t GetDriveTypeA(const std::string& root) = 0;
  // Fails, as Windows does, when a requested text does not fit its size with its terminator.
  virtual std::optional<VolumeInformation> GetVolumeInformationA(const std::string& root,
                                                                 const VolumeInformationRequest& request) = 0;
  // Total bytes of the volume as seen by the caller.
  virtual std::optional<std::uint64_t> GetDiskFreeSpaceExA(const std::string& directory) = 0;
  // Fails, as Windows does, when the name does not fit `size` bytes with its terminator.
  virtual std::optional<std::string> GetComputerNameA(std::uint32_t size) = 0;
  virtual SystemInfo GetSystemInfo() = 0;
  virtual SystemInfo GetNativeSystemInfo() = 0;
  virtual std::uint32_t GetCurrentProcessId() = 0;
  // Whether the byte leads a two-byte character in the system code page.
  virtual bool IsDBCSLeadByte(std::uint8_t byte) = 0;

  // A collector's call begins and ends on this thread (calls may nest): a backend may keep
  // what it read for the rest of the call, so that the call's volume steps read the machine
  // once. Not system calls: nothing is traced, nothing fails, no answer changes.
  virtual void BeginCall() noexcept {}
  virtual void EndCall() noexcept {}
};

}  // namespace vornel::platform
