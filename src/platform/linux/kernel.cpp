// Kernel services on Linux. The platform is the NT family; the file system at "/" is drive C,
// and the system directory lies on it.
#include "platform/linux/kernel.h"
#include "platform/linux/backend.h"

#include <sched.h>
#include <sys/auxv.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/linux/ascii_case.h"
#include "platform/linux/call_memory.h"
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

// The page size the kernel handed the process at its start (no file read, no system call).
std::uint32_t PageSize() {
  const unsigned long pageSize = ::getauxval(AT_PAGESZ);
  return pageSize > 0 && pageSize <= UINT32_MAX ? static_cast<std::uint32_t>(pageSize) : 4096u;
}

// The processors the system runs, as the C library counts them, but through the backend's
// own reader: a FIFO bound over the list would hang the C library's blocking open for ever.
// Without a readable list, the processors this thread may run on.
std::uint32_t ReadOnlineProcessors() {
  if (const auto list = ReadTreeAttribute("/sys/devices/system/cpu/online")) {
    if (const auto count = CountCpuList(*list)) return *count;
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<std::uint32_t>(CPU_COUNT(&allowed));
  }
  return 1;
}

// On the real tree the count is learned at the first question, as Windows counts the
// processors the system started with: every BIOS serial read from the firmware asks for the
// page size, and opening a sysfs file costs more than the rest of that answer. (On Linux no
// answer shows the count: the brand comes with no "*N".) A fixture tree is read each time.
std::uint32_t OnlineProcessors() {
  if (FileTreeRoot() != "/") return ReadOnlineProcessors();
  static const std::uint32_t kOnline = ReadOnlineProcessors();
  return kOnline;
}

SystemInfo ReadSystemInfo() {
  SystemInfo info;
  info.pageSize = PageSize();
  info.numberOfProcessors = OnlineProcessors();
  return info;
}

// A drive's statvfs answer, read once a call: the summary asks for the size and the volume
// facts of the same drive.
std::optional<VolumeSpace> VolumeSpaceOf(const Drive& drive) {
  CallMemory* call = CurrentCallMemory();
  if (call == nullptr) return ReadVolumeSpace(drive);
  if (const auto known = call->spaces.find(drive.letter); known != call->spaces.end()) return known->second;
  auto space = ReadVolumeSpace(drive);
  call->spaces.emplace(drive.letter, space);
  return space;
}

// A drive's volume facts, read once a call.
std::optional<VolumeFacts> VolumeFactsOf(const Drive& drive) {
  CallMemory* call = CurrentCallMemory();
  if (call == nullptr) return ReadVolumeFacts(drive);
  if (const auto known = call->volumes.find(drive.letter); known != call->volumes.end()) return known->second;
  auto facts = ReadVolumeFacts(drive, VolumeSpaceOf(drive));
  call->volumes.emplace(drive.letter, facts);
  return facts;
}

}  // namespace

std::optional<std::vector<long>> ParseCpuList(const std::string& text) {
  constexpr long kMostCpus = 1 << 16;
  std::vector<long> cpus;
  const std::string list = TrimAsciiSpaceEnd(text);
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string range = list.substr(start, end - start);
    std::size_t rest = 0;
    const auto firstNumber = ParseAsciiDecimal(range, 0, rest);
    if (!firstNumber) return std::nullopt;
    auto lastNumber = firstNumber;
    if (rest < range.size() && range[rest] == '-') lastNumber = ParseAsciiDecimal(range, rest + 1, rest);
    if (!lastNumber || rest != range.size()) return std::nullopt;
    const long first = static_cast<long>(*firstNumber);
    const long last = static_cast<long>(*lastNumber);
    if (last < first || last >= kMostCpus) return std::nullopt;
    for (long cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
    start = end + 1;
  }
  return cpus;
}

std::optional<std::uint32_t> CountCpuList(const std::string& list) {
  const auto cpus = ParseCpuList(list);
  if (!cpus || cpus->empty()) return std::nullopt;
  return static_cast<std::uint32_t>(cpus->size());
}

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
  return drive ? DriveTypeOf(*drive) : kDriveNoRootDir;
}

std::optional<VolumeInformation> LinuxKernel::GetVolumeInformationA(const std::string& root,
                                                                    const VolumeInformationRequest& request) {
  const auto drive = FindDrive(root);
  if (!drive) return std::nullopt;
  auto facts = VolumeFactsOf(*drive);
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
  const auto space = VolumeSpaceOf(*drive);
  if (!space) return std::nullopt;
  return space->totalBytes;
}

std::optional<std::string> ReadHostName() {
  // A fixture tree names its own host; on the real tree uname tells the kernel's name in one
  // system call. Either is cut at a line end, as the kernel's hostname file is read.
  if (FileTreeRoot() != "/") {
    if (auto host = ReadTreeAttribute("/proc/sys/kernel/hostname")) return host;
  }
  std::string host;
  struct utsname names;
  if (::uname(&names) == 0) {
    host.assign(names.nodename, strnlen(names.nodename, sizeof names.nodename));
  } else {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    host = name;
  }
  const std::size_t end = host.find_first_of("\r\n");
  if (end != std::string::npos) host.resize(end);
  return host;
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

void LinuxKernel::BeginCall() noexcept { BeginCallMemory(); }

void LinuxKernel::EndCall() noexcept { EndCallMemory(); }

// The system code page of this backend is single-byte: no byte leads a pair.
bool LinuxKernel::IsDBCSLeadByte(std::uint8_t /*byte*/) { return false; }

KernelServices& KernelArea() {
  static LinuxKernel kernel;
  return kernel;
}

}  // namespace vornel::platform::linux_backend
