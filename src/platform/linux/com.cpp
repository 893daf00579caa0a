// COM entry always succeeds and leaves nothing to undo; CoCreateGuid draws 16 bytes from the
// kernel's random source and marks them as a random (version 4, RFC 4122 variant) GUID.
#include "platform/linux/com.h"
#include "platform/linux/backend.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace vornel::platform::linux_backend {
namespace {

bool FillRandom(std::uint8_t* bytes, std::size_t count) {
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

HResult LinuxCom::CoInitialize() { return kSOk; }

HResult LinuxCom::CoInitializeEx(std::uint32_t /*coinit*/) { return kSOk; }

void LinuxCom::CoUninitialize() {}

GuidResult LinuxCom::CoCreateGuid() {
  std::uint8_t bytes[16];
  if (!FillRandom(bytes, sizeof bytes)) return GuidResult{};
  GuidResult result;
  Guid& guid = result.guid;
  std::memcpy(&guid.data1, bytes, 4);
  std::memcpy(&guid.data2, bytes + 4, 2);
  std::memcpy(&guid.data3, bytes + 6, 2);
  std::memcpy(guid.data4.data(), bytes + 8, 8);
  guid.data3 = static_cast<std::uint16_t>((guid.data3 & 0x0FFFu) | 0x4000u);   // version 4
  guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3Fu) | 0x80u);  // RFC 4122 variant
  result.hr = kSOk;
  return result;
}

Com& ComArea() {
  static LinuxCom com;
  return com;
}

}  // namespace vornel::platform::linux_backend
