// Kernel services of the Linux backend: the NT family's answers from uname, the mount table,
// the host name and sysconf.
#pragma once

#include <string>

#include "platform/kernel.h"

namespace vornel::platform::linux_backend {

// The computer name Wine gives a host name: cut at the first ".", upper-cased, cut to the 15
// characters of a NetBIOS name ("build-07.example.org" -> "BUILD-07").
std::string ComputerNameFromHostName(const std::string& hostName);

// The kernel's host name: /proc/sys/kernel/hostname under the file-tree root, else
// gethostname; nullopt when neither answers.
std::optional<std::string> ReadHostName();

class LinuxKernel : public KernelServices {
 public:
  std::optional<OsVersion> GetVersionExA() override;
  std::optional<std::string> GetSystemDirectoryA() override;
  std::vector<std::string> GetLogicalDriveStringsA() override;
  std::uint32_t GetDriveTypeA(const std::string& root) override;
  std::optional<VolumeInformation> GetVolumeInformationA(const std::string& root,
                                                         const VolumeInformationRequest& request) override;
  std::optional<std::uint64_t> GetDiskFreeSpaceExA(const std::string& directory) override;
  std::optional<std::string> GetComputerNameA(std::uint32_t size) override;
  SystemInfo GetSystemInfo() override;
  SystemInfo GetNativeSystemInfo() override;
  std::uint32_t GetCurrentProcessId() override;
  bool IsDBCSLeadByte(std::uint8_t byte) override;
};

}  // namespace vornel::platform::linux_backend
