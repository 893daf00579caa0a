// The physical-memory section on Linux: /dev/mem opened read-only, a view read with pread at
// the page-aligned offset and given a base of its own to be unmapped by; for a user who may
// not open it, the firmware area root recorded in the firmware-facts file, when that file can
// be used. The kernel's refusal becomes the status Windows gives: a missing device is "name
// not found", anything else "access denied".
#include "platform/linux/firmware_access.h"
#include "platform/linux/backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/firmware_facts_file.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr const char* kPhysicalMemoryName = "\\Device\\PhysicalMemory";
constexpr std::uint32_t kSectionMapRead = 4;
constexpr std::uint32_t kLargestView = 1u << 24;
constexpr NtStatus kStatusInvalidHandle = static_cast<NtStatus>(0xC0000008u);
constexpr NtStatus kStatusNotMappedView = static_cast<NtStatus>(0xC0000019u);
constexpr NtStatus kStatusInvalidViewSize = static_cast<NtStatus>(0xC000001Fu);

NtStatus StatusOfOpenError(int error) {
  if (error == ENOENT || error == ENXIO || error == ENODEV || error == ENOTDIR) return kStatusObjectNameNotFound;
  return kStatusAccessDenied;
}

// `size` bytes at `offset`; false on an error or an end before them.
bool ReadAt(int fd, std::uint64_t offset, std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

SectionResult LinuxFirmwareAccess::ZwOpenSection(const std::string& name, std::uint32_t access) {
  SectionResult result;
  if (name != kPhysicalMemoryName) {
    result.status = kStatusObjectNameNotFound;
    return result;
  }
  if ((access & kSectionMapRead) == 0) {
    result.status = kStatusAccessDenied;
    return result;
  }
  UniqueFd fd = OpenReadOnly(RootedPath("/dev/mem"));
  const int error = errno;
  if (!fd.Valid()) fd = PhysicalMemoryFromFirmwareFacts();  // the area as root read it
  if (!fd.Valid()) {
    result.status = StatusOfOpenError(error);
    return result;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  result.status = kStatusSuccess;
  result.section = m_next++;
  m_sections.emplace(result.section, std::move(fd));
  return result;
}

ViewResult LinuxFirmwareAccess::ZwMapViewOfSection(Handle section, std::uint64_t offset, std::uint32_t viewSize) {
  ViewResult result;
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_sections.find(section);
  if (found == m_sections.end()) {
    result.status = kStatusInvalidHandle;
    return result;
  }
  if (viewSize == 0 || viewSize > kLargestView) {
    result.status = kStatusInvalidViewSize;
    return result;
  }
  std::vector<std::uint8_t> bytes(viewSize);
  if (!ReadAt(found->second.Get(), offset, bytes)) {
    result.status = kStatusAccessDenied;  // the kernel refuses that range
    return result;
  }
  result.status = kStatusSuccess;
  result.base = m_nextBase;
  result.view = std::move(bytes);
  m_views.emplace_back(result.base, viewSize);
  m_nextBase += kLargestView;
  return result;
}

NtStatus LinuxFirmwareAccess::ZwUnmapViewOfSection(std::uint64_t address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto view = m_views.begin(); view != m_views.end(); ++view) {
    if (address >= view->first && address < view->first + view->second) {
      m_views.erase(view);
      return kStatusSuccess;
    }
  }
  return kStatusNotMappedView;
}

void LinuxFirmwareAccess::CloseSection(Handle section) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sections.erase(section);
}

FirmwareAccess& FirmwareArea() {
  static LinuxFirmwareAccess firmware;
  return firmware;
}

}  // namespace vornel::platform::linux_backend
