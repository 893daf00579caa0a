// Kernel services on Linux. The platform is the NT family; the file system at "/" is drive C,
// and the system directory lies on it.
#include "platform/linux/kernel.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/volumes.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr std::uint32_t kNtPlatform = 2;
constexpr std::size_t kNetBiosNameLength = 15;
// "/usr/lib" on the drive of "/": only the drive letter of this path is ever used.
constexpr char kSystemDirectory[] = "C:\\usr\\lib";

// "6.1.0-18-amd64" -> 6, 1, 0: the leading numbers of the kernel release.
void ParseRelease(const std::string& release, OsVersion& version) {
  std::uint32_t* parts[] = {&version.majorVersion, &version.minorVersion, &version.buildNumber};
  std::size_t cursor = 0;
  for (auto* part : parts) {
    std::size_t end = 0;
    const auto number = ParseAsciiDecimal(release, cursor, end);
    if (!number) return;
    *part = *number;
    if (end >= release.size() || release[end] != '.') return;
    cursor = end + 1;
  }
}

SystemInfo ReadSystemInfo() {
  SystemInfo info;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  info.pageSize = pageSize > 0 ? static_cast<std::uint32_t>(pageSize) : 4096u;
  info.numberOfProcessors = online > 0 ? static_cast<std::uint32_t>(online) : 1u;
  return info;
}

}  // namespace

std::string ComputerNameFromHostName(const std::string& hostName) {
  std::string name = hostName.substr(0, hostName.find('.'));
  if (name.size() > kNetBiosNameLength) name.resize(kNetBiosNameLength);
  return UpperAscii(name);
}

std::optional<OsVersion> LinuxKernel::GetVersionExA() {
  // Every exported call asks for the version; the running kernel's release cannot change
  // while the process lives, so it is read once.
  static const OsVersion kVersion = [] {
    OsVersion version;
    version.platformId = kNtPlatform;
    struct utsname names;
    if (::uname(&names) == 0) ParseRelease(names.release, version);
    return version;
  }();
  return kVersion;
}

std::optional<std::string> LinuxKernel::GetSystemDirectoryA() { return std::string(kSystemDirectory); }

std::vector<std::string> LinuxKernel::GetLogicalDriveStringsA() {
  std::vector<std::string> roots;
  for (const auto& drive : AssignDrives()) roots.push_back(std::string(1, drive.letter) + ":\\");
  return roots;
}

std::uint32_t LinuxKernel::GetDriveTypeA(const std::string& root) {
  const auto drive = FindDrive(root);
  return drive ? drive->type : kDriveNoRootDir;
}

std::optional<VolumeInformation> LinuxKernel::GetVolumeInformationA(const std::string& root,
                                                                    const VolumeInformationRequest& request) {
  const auto drive = FindDrive(root);
  if (!drive) return std::nullopt;
  auto facts = ReadVolumeFacts(*drive);
  if (!facts) return std::nullopt;
  // A text asked for must fit its buffer with the terminator, as in the Windows call.
  if (request.labelSize > 0 && facts->label.size() + 1 > request.labelSize) return std::nullopt;
  if (request.fileSystemNameSize > 0 && facts->fileSystemName.size() + 1 > request.fileSystemNameSize) {
    return std::nullopt;
  }
  VolumeInformation info;
  if (request.labelSize > 0) info.label = std::move(facts->label);
  if (request.fileSystemNameSize > 0) info.fileSystemName = std::move(facts->fileSystemName);
  info.serialNumber = facts->serialNumber;
  info.maximumComponentLength = facts->maximumComponentLength;
  info.fileSystemFlags = facts->fileSystemFlags;
  return info;
}

std::optional<std::uint64_t> LinuxKernel::GetDiskFreeSpaceExA(const std::string& directory) {
  const auto drive = FindDrive(directory);
  if (!drive) return std::nullopt;
  return ReadVolumeSize(*drive);
}

std::optional<std::string> ReadHostName() {
  if (auto host = ReadTreeAttribute("/proc/sys/kernel/hostname")) return host;
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return std::nullopt;
  return std::string(host);
}

std::optional<std::string> LinuxKernel::GetComputerNameA(std::uint32_t size) {
  const auto host = ReadHostName();
  if (!host) return std::nullopt;
  const std::string name = ComputerNameFromHostName(*host);
  if (name.size() + 1 > size) return std::nullopt;
  return name;
}

SystemInfo LinuxKernel::GetSystemInfo() { return ReadSystemInfo(); }

SystemInfo LinuxKernel::GetNativeSystemInfo() { return ReadSystemInfo(); }

std::uint32_t LinuxKernel::GetCurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

// The system code page of this backend is single-byte: no byte leads a pair.
bool LinuxKernel::IsDBCSLeadByte(std::uint8_t /*byte*/) { return false; }

}  // namespace vornel::platform::linux_backend
