// Every export's call through the real entry points: on the Linux backend (libvornel.so,
// loaded by path as a host does) and on the simulated machine (linked in). Beside them, the
// same platform work done directly, formatted and copied, for the system-identity facts.
#include <benchmark/benchmark.h>
#include <cpuid.h>
#include <dlfcn.h>
#include <sys/random.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "vornel/vornel.h"

namespace {

using TextExport = int32_t (*)(char*, int32_t);
using MacExport = int32_t (*)(char*, int32_t, uint32_t);
using HardwareExport = HardwareTextLengths (*)(char*, char*, char*);

// The library is opened at the first call and never closed, so the symbols looked up in it stay
// valid. RTLD_LOCAL keeps its exports out of the global symbol scope, apart from the functions of
// the same names linked into this program. A failed open is remembered as null and not tried
// again.
void* SharedLibrary() {
  static void* handle = dlopen(VORNEL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// Each name is registered twice below, once for each backend. A name added here also needs a row
// in SimulatedText, or its "Sim/" benchmark is skipped with an error.
const char* const kTextExports[] = {
    "DLL_VN_GetVornel",     "DLL_VN_GetHDDInfo",       "DLL_VN_GetCPUSerial",       "DLL_VN_GetLocalIP",
    "DLL_VN_GetBIOSSerial", "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetBiosDate", "DLL_VN_GetCpuBrand",
    "DLL_VN_GetComputerName", "DLL_VN_GetGUID",        "DLL_VN_GetMachineCode",
};

// A missing export is reported and skipped before the timed loop starts. The returned code goes
// only to DoNotOptimize, so a call that answers with an error is timed like any other.
void CallText(benchmark::State& state, TextExport call) {
  char buffer[4096];
  if (call == nullptr) {
    state.SkipWithError("export not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(call(buffer, sizeof buffer));
}

void CallMac(benchmark::State& state, MacExport call) {
  char buffer[4096];
  if (call == nullptr) {
    state.SkipWithError("export not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(call(buffer, sizeof buffer, ADAPTER_ALL_BUT_ROOT));
}

void CallHardware(benchmark::State& state, HardwareExport call) {
  // This signature passes no sizes, so each buffer has to be large enough for whatever the export
  // writes. Being static, they also stay off the stack.
  static char a[4096], b[4096], c[4096];
  if (call == nullptr) {
    state.SkipWithError("export not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(call(a, b, c));
}

// Returns null for an unknown name, which CallText reports as a missing export. The search runs
// while CallText's argument is evaluated, so it is not part of the measured time.
TextExport SimulatedText(const std::string& name) {
  const struct {
    const char* name;
    TextExport call;
  } kSimulated[] = {
      {"DLL_VN_GetVornel", DLL_VN_GetVornel},         {"DLL_VN_GetHDDInfo", DLL_VN_GetHDDInfo},
      {"DLL_VN_GetCPUSerial", DLL_VN_GetCPUSerial},   {"DLL_VN_GetLocalIP", DLL_VN_GetLocalIP},
      {"DLL_VN_GetBIOSSerial", DLL_VN_GetBIOSSerial}, {"DLL_VN_GetMACAddressNetBios", DLL_VN_GetMACAddressNetBios},
      {"DLL_VN_GetBiosDate", DLL_VN_GetBiosDate},     {"DLL_VN_GetCpuBrand", DLL_VN_GetCpuBrand},
      {"DLL_VN_GetComputerName", DLL_VN_GetComputerName}, {"DLL_VN_GetGUID", DLL_VN_GetGUID},
      {"DLL_VN_GetMachineCode", DLL_VN_GetMachineCode},
  };
  for (const auto& s : kSimulated) {
    if (name == s.name) return s.call;
  }
  return nullptr;
}

// The platform work of the system-identity exports, done directly.
void Copy(const std::string& text, char* buffer, std::size_t size) {
  // Clearing the whole buffer ends any shorter text with a zero byte. It also means that every
  // direct figure includes a 4096-byte fill on each iteration.
  std::memset(buffer, 0, size);
  std::memcpy(buffer, text.data(), text.size() < size ? text.size() : size);
}

// Leaf 1 gives the processor signature in EAX, and leaf 3 gives the serial number's lower words on
// processors that have one. The text is 26 characters long and fits its buffer. Under a hypervisor
// CPUID usually traps, which can dominate this figure.
void BM_Direct_CpuSerial(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    unsigned a, b, c, d, a3, b3, c3, d3;
    __cpuid(1, a, b, c, d);
    __cpuid(3, a3, b3, c3, d3);
    char text[32];
    std::snprintf(text, sizeof text, "%08X-%08X-%08X", a, d3, c3);
    Copy(text, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_Direct_CpuBrand(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    unsigned regs[12] = {};
    unsigned a, b, c, d;
    __cpuid(0x80000000u, a, b, c, d);
    // EAX of leaf 0x80000000 is the highest extended leaf. The brand string needs the three leaves
    // up to 0x80000004, 16 bytes from each; without them regs stays zero and the brand is empty.
    for (unsigned leaf = 0; leaf < 3 && a >= 0x80000004u; ++leaf) {
      __cpuid(0x80000002u + leaf, regs[leaf * 4], regs[leaf * 4 + 1], regs[leaf * 4 + 2], regs[leaf * 4 + 3]);
    }
    // The registers fill 48 of the 64 zeroed bytes, so the text is terminated even when the brand
    // uses all 48.
    char brand[64] = {};
    std::memcpy(brand, regs, sizeof regs);
    std::string text = brand;
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // With eight processors online the text ends in "*8". A single processor, or a sysconf failure
    // returning -1, adds nothing.
    if (count > 1) text += "*" + std::to_string(count);
    Copy(text, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_Direct_ComputerName(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    char host[256] = {};
    // The last byte is held back and stays zero, because gethostname need not terminate a name it
    // truncates.
    gethostname(host, sizeof host - 1);
    std::string name = host;
    // Cuts the domain part, then keeps at most 15 characters: "workstation-lab-07.local" becomes
    // "workstation-lab". Without a dot, find returns npos and the whole name goes on to the second
    // cut.
    name = name.substr(0, name.find('.')).substr(0, 15);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Copy(name, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_Direct_Guid(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    unsigned char g[16];
    if (getrandom(g, sizeof g, 0) != 16) state.SkipWithError("getrandom");
    g[6] = static_cast<unsigned char>((g[6] & 0x0F) | 0x40);
    g[8] = static_cast<unsigned char>((g[8] & 0x3F) | 0x80);
    char text[64];
    // The first three groups are printed from their highest byte down, as little-endian integers,
    // and the rest in memory order. With braces and hyphens the text is 38 characters.
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    Copy(text, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_Direct_BiosDate(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    // The file is opened and read anew on each iteration, so those system calls are part of the
    // figure. If it cannot be opened, date stays empty and the failed open is what gets timed.
    std::ifstream file("/sys/class/dmi/id/bios_date");
    std::string date;
    std::getline(file, date);
    if (date.size() == 10) date = date.substr(0, 6) + "20" + date.substr(8);
    Copy(date, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

BENCHMARK(BM_Direct_CpuSerial);
BENCHMARK(BM_Direct_CpuBrand);
BENCHMARK(BM_Direct_ComputerName);
BENCHMARK(BM_Direct_Guid);
BENCHMARK(BM_Direct_BiosDate);

// Initialising this constant runs the registrations during static initialisation, ahead of main.
// The lambda form is needed because the names are put together at run time, which the BENCHMARK
// macro cannot do.
const bool kRegistered = [] {
  for (const char* name : kTextExports) {
    // The pointer is captured by value and refers to a string literal, so it is still valid when
    // the benchmark runs later. The dlsym lookup happens before CallText's loop and is not timed;
    // a library that failed to load yields null and a skipped benchmark.
    benchmark::RegisterBenchmark((std::string("Linux/") + name).c_str(), [name](benchmark::State& state) {
      CallText(state, SharedLibrary() ? reinterpret_cast<TextExport>(dlsym(SharedLibrary(), name)) : nullptr);
    });
    benchmark::RegisterBenchmark((std::string("Sim/") + name).c_str(),
                                 [name](benchmark::State& state) { CallText(state, SimulatedText(name)); });
  }
  // Registered apart from the text exports because the signature differs: calling it through
  // TextExport would leave out the adapter argument.
  benchmark::RegisterBenchmark("Linux/DLL_VN_GetMACInfo", [](benchmark::State& state) {
    CallMac(state, SharedLibrary() ? reinterpret_cast<MacExport>(dlsym(SharedLibrary(), "DLL_VN_GetMACInfo")) : nullptr);
  });
  benchmark::RegisterBenchmark("Sim/DLL_VN_GetMACInfo",
                               [](benchmark::State& state) { CallMac(state, DLL_VN_GetMACInfo); });
  benchmark::RegisterBenchmark("Linux/DLL_VN_GetHardware", [](benchmark::State& state) {
    CallHardware(state, SharedLibrary()
                            ? reinterpret_cast<HardwareExport>(dlsym(SharedLibrary(), "DLL_VN_GetHardware"))
                            : nullptr);
  });
  benchmark::RegisterBenchmark("Sim/DLL_VN_GetHardware",
                               [](benchmark::State& state) { CallHardware(state, DLL_VN_GetHardware); });
  return true;
}();

}  // namespace
