// Kernel services on Windows: version, system directory, drives and volumes, computer name,
// system information, process id and the ANSI code page's lead bytes. Every text buffer has
// exactly the size the request names, so Windows fails exactly where it would for the caller.
#include "platform/win32/backend.h"

#include "platform/win32/call_arguments.h"
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vornel::platform::win32_backend {
namespace {

constexpr DWORD kDriveListBufferSize = 128;

// The text a Windows call left in a zero-filled buffer, up to its first zero byte and never
// past the buffer's end.
std::string TextUpToZero(const std::vector<char>& buffer) {
  return std::string(buffer.begin(), std::find(buffer.begin(), buffer.end(), '\0'));
}

// A zero-filled buffer of exactly `size` bytes, and the pointer Windows gets for it: null when
// the text is not asked for.
class TextBuffer {
 public:
  explicit TextBuffer(std::uint32_t size) : m_bytes(size, '\0') {}
  char* Pointer() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
  DWORD Size() const { return static_cast<DWORD>(m_bytes.size()); }
  std::string Text() const { return TextUpToZero(m_bytes); }

 private:
  std::vector<char> m_bytes;
};

SystemInfo ToSystemInfo(const SYSTEM_INFO& info) { return {info.dwPageSize, info.dwNumberOfProcessors}; }

class Win32KernelServices final : public KernelServices {
 public:
  std::optional<OsVersion> GetVersionExA() override {
    OSVERSIONINFOA info{};
    static_assert(sizeof info == 148, "the 8-bit version record is 148 bytes");
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL ok = ::GetVersionExA(&info);
#pragma GCC diagnostic pop
    if (!ok) return std::nullopt;
    return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId};
  }

  std::optional<std::string> GetSystemDirectoryA() override {
    const UINT needed = ::GetSystemDirectoryA(nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::vector<char> path(needed, '\0');
    path[0] = ' ';
    const UINT length = ::GetSystemDirectoryA(path.data(), needed);
    // A length of `needed` or more would mean the path grew between the two calls.
    if (length == 0 || length >= needed) return std::nullopt;
    return std::string(path.data(), length);
  }

  std::vector<std::string> GetLogicalDriveStringsA() override {
    char list[kDriveListBufferSize] = {};
    // Windows is told one byte less than the buffer holds, so the list always ends in zeros
    // inside the buffer, however Windows fills it.
    const DWORD length = ::GetLogicalDriveStringsA(kDriveListBufferSize - 1, list);
    std::vector<std::string> roots;
    if (length == 0 || length > kDriveListBufferSize - 1) return roots;
    for (const char* root = list; root < list + length && *root != '\0'; root += std::strlen(root) + 1) {
      roots.emplace_back(root);
    }
    return roots;
  }

  std::uint32_t GetDriveTypeA(const std::string& root) override {
    if (!IsWholeCText(root)) return kDriveNoRootDir;
    return ::GetDriveTypeA(root.c_str());
  }

  std::optional<VolumeInformation> GetVolumeInformationA(const std::string& root,
                                                         const VolumeInformationRequest& request) override {
    if (!IsWholeCText(root)) return std::nullopt;
    TextBuffer label(request.labelSize);
    TextBuffer fileSystem(request.fileSystemNameSize);
    DWORD serial = 0;
    DWORD maximumComponentLength = 0;
    DWORD flags = 0;
    if (!::GetVolumeInformationA(root.c_str(), label.Pointer(), label.Size(), &serial, &maximumComponentLength, &flags,
                                 fileSystem.Pointer(), fileSystem.Size())) {
      return std::nullopt;
    }
    VolumeInformation info;
    info.label = label.Text();
    info.serialNumber = serial;
    info.maximumComponentLength = maximumComponentLength;
    info.fileSystemFlags = flags;
    info.fileSystemName = fileSystem.Text();
    return info;
  }

  std::optional<std::uint64_t> GetDiskFreeSpaceExA(const std::string& directory) override {
    if (!IsWholeCText(directory)) return std::nullopt;
    ULARGE_INTEGER totalBytes{};
    if (!::GetDiskFreeSpaceExA(directory.c_str(), nullptr, &totalBytes, nullptr)) return std::nullopt;
    return totalBytes.QuadPart;
  }

  std::optional<std::string> GetComputerNameA(std::uint32_t size) override {
    // A size of 0 still passes a valid pointer, so Windows answers "too small" as it would.
    std::vector<char> name(std::max<std::uint32_t>(size, 1), '\0');
    DWORD length = size;
    if (!::GetComputerNameA(name.data(), &length)) return std::nullopt;
    if (length >= std::max<std::uint32_t>(size, 1)) return std::nullopt;
    return std::string(name.data(), length);
  }

  SystemInfo GetSystemInfo() override {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return ToSystemInfo(info);
  }

  // Looked up by name, as it is missing from the oldest systems; without it the call
  // answers what GetSystemInfo does.
  SystemInfo GetNativeSystemInfo() override {
    using NativeSystemInfoEntry = void(WINAPI*)(LPSYSTEM_INFO);
    const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
    const FARPROC entry = kernel32 != nullptr ? ::GetProcAddress(kernel32, "GetNativeSystemInfo") : nullptr;
    if (entry == nullptr) return GetSystemInfo();
    SYSTEM_INFO info{};
    EntryAs<NativeSystemInfoEntry>(entry)(&info);
    return ToSystemInfo(info);
  }

  std::uint32_t GetCurrentProcessId() override { return ::GetCurrentProcessId(); }

  bool IsDBCSLeadByte(std::uint8_t byte) override { return ::IsDBCSLeadByte(byte) != FALSE; }
};

}  // namespace

KernelServices& KernelArea() {
  static Win32KernelServices kernel;
  return kernel;
}

}  // namespace vornel::platform::win32_backend
