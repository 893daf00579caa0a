// Kernel services of the Linux backend: the NT family's answers from uname, the mount table,
// the host name, the page size and the processor list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <string>

#include "platform/kernel.h"

namespace vornel::platform::linux_backend {

// The computer name Wine gives a host name: cut at the first ".", upper-cased, cut to the 15
// characters of a NetBIOS name ("build-07.example.org" -> "BUILD-07").
std::string ComputerNameFromHostName(const std::string& hostName);

// The kernel's host name: uname's node name on the real tree (/proc/sys/kernel/hostname of a
// fixture tree), else gethostname; nullopt when neither answers.
std::optional<std::string> ReadHostName();

// The processors of a kernel CPU list ("0-3,8,10-11", a line feed after it allowed), in its
// order; nullopt for a text that is not one.
std::optional<std::vector<long>> ParseCpuList(const std::string& text);
// How many there are ("0-3,8" -> 5); nullopt for a text that is not a list or an empty one.
std::optional<std::uint32_t> CountCpuList(const std::string& list);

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
  void BeginCall() noexcept override;
  void EndCall() noexcept override;
};

}  // namespace vornel::platform::linux_backend
