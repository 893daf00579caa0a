// Kernel services: each answer equals the Windows call's own, the volume texts are asked with
// exactly the sizes given (Windows fails when a text does not fit with its terminator), and
// the drives, label and serial are those the test script laid out in the prefix.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/check.h"
#include "backend_checks.h"
#include "platform/platform.h"

namespace backend_host {
namespace {

using vornel::platform::Current;
using vornel::platform::VolumeInformationRequest;
using wine_check::Expect;
using wine_check::ExpectEqual;

// Asks the current platform's kernel services and the matching Win32 functions the same questions
// in one process and compares the answers. Where an answer depends on how the prefix was prepared,
// the caller's Expectations stand in for the direct call. CheckKernel runs the four groups in
// turn, and none uses a result of another. An optional answer goes through Expect or ExpectEqual
// before it is dereferenced, so an empty one counts as a failed check and its details are skipped.
// Unqualified Win32 names reach Windows itself, while calls through `kernel` reach the backend.
void CheckVersionAndDirectory() {
  auto& kernel = Current().kernel;
  const auto version = kernel.GetVersionExA();
  OSVERSIONINFOA own{};
  // Windows reads this size to learn which structure layout the caller passed, so it has to be set
  // before the call.
  own.dwOSVersionInfoSize = sizeof own;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&own);
#pragma GCC diagnostic pop
  if (Expect(version.has_value(), "GetVersionExA answers")) {
    ExpectEqual(version->platformId, 2, "the platform is of the NT family");
    ExpectEqual(version->majorVersion, own.dwMajorVersion, "the major version");
    ExpectEqual(version->minorVersion, own.dwMinorVersion, "the minor version");
    ExpectEqual(version->buildNumber, own.dwBuildNumber, "the build number");
  }

  char directory[MAX_PATH + 1] = {};
  // The result is not tested: the buffer starts zeroed, so a failed call leaves an empty string
  // and the comparison below fails. The size passed counts the terminator.
  GetSystemDirectoryA(directory, sizeof directory);
  const auto system = kernel.GetSystemDirectoryA();
  if (Expect(system.has_value(), "GetSystemDirectoryA answers")) {
    ExpectEqual(*system, directory, "the system directory");
    ExpectEqual(*system, "C:\\windows\\system32", "Wine's system directory");
  }
}

void CheckDrivesAndVolumes(const Expectations& expected) {
  auto& kernel = Current().kernel;
  const std::vector<std::string> roots = kernel.GetLogicalDriveStringsA();
  // Equal counts are a precondition of the loop, which uses one index for both lists. Drives are
  // compared by position, so the expected list must be in the order Windows reports them.
  if (ExpectEqual(static_cast<std::int64_t>(roots.size()), static_cast<std::int64_t>(expected.drives.size()),
                  "the number of drives")) {
    for (std::size_t i = 0; i < roots.size(); ++i) {
      ExpectEqual(roots[i], expected.drives[i].root, "drive " + std::to_string(i + 1));
      ExpectEqual(kernel.GetDriveTypeA(roots[i]), expected.drives[i].type, "the type of " + roots[i]);
    }
  }
  // This and the later Q: checks rely on the prefix having no drive Q.
  ExpectEqual(kernel.GetDriveTypeA("Q:\\"), DRIVE_NO_ROOT_DIR, "the type of a drive that is not there");

  const auto full = kernel.GetVolumeInformationA("C:\\", {64, 64});
  if (Expect(full.has_value(), "GetVolumeInformationA(C:\\) with 64-byte texts answers")) {
    ExpectEqual(full->label, expected.label, "drive C's label");
    ExpectEqual(full->serialNumber, expected.serial, "drive C's serial");
    ExpectEqual(full->fileSystemName, "NTFS", "drive C's file system");
  }
  // Which requests fit: the label and the name need their length plus a terminator.
  const std::uint32_t labelFits = static_cast<std::uint32_t>(expected.label.size() + 1);
  // A size of 0 means the text is not wanted: it comes back empty and the call still answers. Any
  // other size must hold the text and its terminator. A label of 4 characters gives labelFits 5,
  // so 5 answers and 4 fails; "NTFS" likewise fits in 5 and not in 4. The second row needs a label
  // that is not empty, since labelFits - 1 would otherwise be 0, the size that asks for no label.
  const struct {
    VolumeInformationRequest request;
    bool answers;
    const char* label;
    const char* fileSystem;
  } kRequests[] = {
      {{labelFits, 64}, true, expected.label.c_str(), "NTFS"},
      {{labelFits - 1, 64}, false, "", ""},
      {{0, 64}, true, "", "NTFS"},
      {{0, 5}, true, "", "NTFS"},
      {{0, 4}, false, "", ""},
      {{0, 0}, true, "", ""},
      {{0, 10}, true, "", "NTFS"},
  };
  for (const auto& r : kRequests) {
    const std::string form = "label size " + std::to_string(r.request.labelSize) + ", name size " +
                             std::to_string(r.request.fileSystemNameSize);
    const auto info = kernel.GetVolumeInformationA("C:\\", r.request);
    // ExpectEqual also succeeds when a refusal was expected, so `!info` is needed to keep the
    // lines below from reading an empty optional.
    if (!ExpectEqual(info.has_value(), r.answers, "GetVolumeInformationA answers with " + form) || !info) continue;
    ExpectEqual(info->label, r.label, "the label with " + form);
    ExpectEqual(info->fileSystemName, r.fileSystem, "the file system with " + form);
    ExpectEqual(info->serialNumber, expected.serial, "the serial with " + form);
  }
  Expect(!kernel.GetVolumeInformationA("Q:\\", {64, 64}).has_value(), "a missing drive has no volume");

  ULARGE_INTEGER total{};
  GetDiskFreeSpaceExA("C:", nullptr, &total, nullptr);
  const auto size = kernel.GetDiskFreeSpaceExA("C:");
  if (Expect(size.has_value(), "GetDiskFreeSpaceExA(C:) answers")) {
    ExpectEqual(static_cast<std::int64_t>(*size), static_cast<std::int64_t>(total.QuadPart), "drive C's total bytes");
  }
  Expect(!kernel.GetDiskFreeSpaceExA("Q:").has_value(), "a missing drive has no size");
}

void CheckComputerName() {
  auto& kernel = Current().kernel;
  char own[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // In and out: the buffer's size before the call, the name's length without the terminator after
  // it. The string below is built from that length.
  DWORD length = sizeof own;
  GetComputerNameA(own, &length);
  const std::string name(own, length);
  Expect(!name.empty(), "Wine has a computer name");
  const std::uint32_t fits = static_cast<std::uint32_t>(name.size() + 1);
  // A name of 4 characters gives fits 5, so 5 answers and 4 fails. The 16 is
  // MAX_COMPUTERNAME_LENGTH + 1, the size of the buffer above. Unlike the volume texts, size 0 is
  // a refusal here, because the name is the only thing asked for.
  const struct {
    std::uint32_t size;
    bool answers;
  } kSizes[] = {{16, true}, {fits, true}, {fits - 1, false}, {0, false}};
  for (const auto& s : kSizes) {
    const auto read = kernel.GetComputerNameA(s.size);
    const std::string form = "size " + std::to_string(s.size) + " for \"" + name + "\"";
    if (ExpectEqual(read.has_value(), s.answers, "GetComputerNameA answers with " + form) && read) {
      ExpectEqual(*read, name, "the computer name with " + form);
    }
  }
}

void CheckSystemInformation() {
  auto& kernel = Current().kernel;
  SYSTEM_INFO own{};
  GetSystemInfo(&own);
  SYSTEM_INFO native{};
  GetNativeSystemInfo(&native);
  const auto info = kernel.GetSystemInfo();
  ExpectEqual(info.numberOfProcessors, own.dwNumberOfProcessors, "GetSystemInfo's processors");
  ExpectEqual(info.pageSize, own.dwPageSize, "GetSystemInfo's page size");
  const auto nativeInfo = kernel.GetNativeSystemInfo();
  ExpectEqual(nativeInfo.numberOfProcessors, native.dwNumberOfProcessors, "GetNativeSystemInfo's processors");
  // Equality alone would also hold if both sides were zero.
  Expect(nativeInfo.numberOfProcessors > 0, "at least one processor");
  ExpectEqual(kernel.GetCurrentProcessId(), GetCurrentProcessId(), "the process id");

  // Mismatches over all 256 byte values are counted and reported as one check, so a wrong code
  // page table gives one failure and not a line for each byte.
  int differing = 0;
  for (int byte = 0; byte < 256; ++byte) {
    // A BOOL may be any nonzero value for true, so it is reduced to a bool before the two answers
    // are compared.
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE;
    if (kernel.IsDBCSLeadByte(static_cast<std::uint8_t>(byte)) != lead) ++differing;
  }
  ExpectEqual(differing, 0, "lead bytes that differ from IsDBCSLeadByte's");
}

}  // namespace

void CheckKernel(const Expectations& expected) {
  CheckVersionAndDirectory();
  CheckDrivesAndVolumes(expected);
  CheckComputerName();
  CheckSystemInformation();
}

}  // namespace backend_host
