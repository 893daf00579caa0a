// Device I/O control of the Windows backend: CreateFileA and DeviceIoControl passed through
// with the bytes the core built. Input and output share one buffer, as the drivers of the
// miniport request expect. The drive requests are all buffered ones (method 0 in their
// codes): the system copies at most the sizes given between its own buffer and this one, so
// no driver or device answer can make this code or the core touch memory they do not own,
// and the drive methods need no processor-fault guard.
#include <algorithm>
#include <cstring>

#include "platform/win32/backend.h"
#include "platform/win32/windows_api.h"

namespace vornel::platform::win32_backend {
namespace {

// Larger outputs than any request of the library needs are refused rather than allocated.
constexpr std::uint32_t kLargestOutput = 1u << 24;

bool IsWholeCText(const std::string& text) { return text.find('\0') == std::string::npos; }

class Win32DeviceIoControl final : public DeviceIo {
 public:
  std::optional<Handle> CreateFileA(const std::string& name, std::uint32_t access, std::uint32_t share) override {
    if (!IsWholeCText(name)) return std::nullopt;
    const HANDLE device = ::CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE || device == nullptr) return std::nullopt;
    return reinterpret_cast<Handle>(device);
  }

  DeviceIoResult DeviceIoControl(Handle device, std::uint32_t code, const std::vector<std::uint8_t>& input,
                                 std::uint32_t outputSize) override {
    DeviceIoResult result;
    if (outputSize > kLargestOutput || input.size() > kLargestOutput) return result;
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(input.size(), outputSize), 0);
    if (!input.empty()) std::memcpy(buffer.data(), input.data(), input.size());
    DWORD returned = 0;
    void* data = buffer.empty() ? nullptr : buffer.data();
    result.ok = ::DeviceIoControl(reinterpret_cast<HANDLE>(device), code, input.empty() ? nullptr : data,
                                  static_cast<DWORD>(input.size()), outputSize == 0 ? nullptr : data, outputSize,
                                  &returned, nullptr) != FALSE;
    buffer.resize(outputSize);
    // What the device did not write reads as zero, as the core's zero-filled blocks do.
    if (result.ok && returned < outputSize) std::fill(buffer.begin() + returned, buffer.end(), 0);
    result.output = std::move(buffer);
    return result;
  }

  void CloseHandle(Handle handle) override { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }
};

}  // namespace

DeviceIo& DeviceIoArea() {
  static Win32DeviceIoControl deviceIo;
  return deviceIo;
}

}  // namespace vornel::platform::win32_backend
