// Fuzz target: the machine-file reader (the JSON reader and every section of the machine
// model) over arbitrary bytes. A file that reads is then installed and every export runs on
// it, so a machine nobody thought of cannot crash the library, write past a buffer or leave
// anything acquired.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "vornel/vornel.h"
#include "wmi/wmi_snapshot.h"

namespace {

using TextExport = int32_t (*)(char*, int32_t);

constexpr TextExport kTextExports[] = {
    DLL_VN_GetVornel,     DLL_VN_GetHDDInfo,  DLL_VN_GetCPUSerial,         DLL_VN_GetLocalIP,
    DLL_VN_GetBIOSSerial, DLL_VN_GetBiosDate, DLL_VN_GetMACAddressNetBios, DLL_VN_GetCpuBrand,
    DLL_VN_GetComputerName, DLL_VN_GetGUID,   DLL_VN_GetMachineCode,
};

constexpr std::size_t kGuard = 16;

// A buffer of `size` bytes of 0xCC with a guard after it; aborts when the guard changed.
void CheckedCall(const std::function<void(char*, int32_t)>& call, int32_t size) {
  std::vector<char> buffer(static_cast<std::size_t>(size) + kGuard, static_cast<char>(0xCC));
  call(buffer.data(), size);
  for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i) {
    if (buffer[i] != static_cast<char>(0xCC)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vornel::sim::MachineResult result = vornel::sim::ParseMachine(text);
  if (!result.machine) {
    if (result.error.empty()) std::abort();  // a refusal always names its reason
    return 0;
  }
  vornel::sim::ScopedMachine machine(std::move(*result.machine));
  vornel::WmiResetSnapshot();
  for (const TextExport call : kTextExports) {
    for (const int32_t bufferSize : {4096, 7}) CheckedCall([&](char* b, int32_t s) { call(b, s); }, bufferSize);
  }
  CheckedCall([](char* b, int32_t s) { DLL_VN_GetMACInfo(b, s, 0xF7); }, 4096);
  // Three buffers of the most DLL_VN_GetHardware writes to each, every one guarded.
  constexpr std::size_t kMost = VORNEL_HARDWARE_TEXT_MAX;
  std::vector<char> hardware(3 * (kMost + kGuard), static_cast<char>(0xCC));
  char* const buffers[3] = {hardware.data(), hardware.data() + kMost + kGuard, hardware.data() + 2 * (kMost + kGuard)};
  DLL_VN_GetHardware(buffers[0], buffers[1], buffers[2]);
  for (char* const buffer : buffers) {
    for (std::size_t i = kMost; i < kMost + kGuard; ++i) {
      if (buffer[i] != static_cast<char>(0xCC)) std::abort();
    }
  }
  if (!vornel::sim::CountBalance().Zero()) std::abort();
  return 0;
}
