// A C++ host of the Vornel library: the same lines as the C host (examples/c), through a small
// helper that sizes the buffer from a first call and reads the text with a second (and more
// while the answer grows).
//
// Links libvornel.so through the CMake package (Vornel::vornel) or pkg-config (vornel).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vornel/vornel.h>

namespace {

// Calls `read(buffer, size)` once for the length and again with room for the text and a
// terminator, and again with more room while the answer (which can grow between two calls)
// does not fit; returns the text.
template <typename Read>
std::string ReadText(Read read) {
  std::int32_t length = read(nullptr, 0);
  for (;;) {
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const std::int32_t again = read(buffer.data(), length + 1);
    if (again <= length) return std::string(buffer.data(), static_cast<std::size_t>(again > 0 ? again : 0));
    length = again;
  }
}

std::string Shown(const std::string& text, bool hex) {
  std::string shown;
  char escaped[8];
  for (const unsigned char c : text) {
    if (hex) {
      std::snprintf(escaped, sizeof escaped, "%02X", c);
      shown += escaped;
    } else if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

void Print(const char* name, const std::string& text, bool hex = false) {
  std::printf("%s: %s\n", name, Shown(text, hex).c_str());
}

}  // namespace

int main() {
  Print("Vornel", ReadText(DLL_VN_GetVornel));
  Print("HDDInfo", ReadText(DLL_VN_GetHDDInfo));
  Print("MACInfo", ReadText([](char* buffer, std::int32_t size) {
          return DLL_VN_GetMACInfo(buffer, size, ADAPTER_ALL_BUT_ROOT);
        }));
  Print("CPUSerial", ReadText(DLL_VN_GetCPUSerial));
  Print("LocalIP", ReadText(DLL_VN_GetLocalIP));
  Print("BIOSSerial", ReadText(DLL_VN_GetBIOSSerial));
  Print("MACAddressNetBios", ReadText(DLL_VN_GetMACAddressNetBios));
  Print("BiosDate", ReadText(DLL_VN_GetBiosDate));
  Print("CpuBrand", ReadText(DLL_VN_GetCpuBrand));
  Print("ComputerName", ReadText(DLL_VN_GetComputerName));
  Print("GUID", ReadText(DLL_VN_GetGUID));
  Print("MachineCode", ReadText(DLL_VN_GetMachineCode), true);
  const HardwareTextLengths lengths = DLL_VN_GetHardware(nullptr, nullptr, nullptr);
  std::printf("Hardware: %d %d %d\n", static_cast<int>(lengths.summaryLength), static_cast<int>(lengths.hddLength),
              static_cast<int>(lengths.macLength));
  return 0;
}
