// DLL_VN_GetHardware side by side with the three single calls it replaces, through the real
// entry points of libvornel.so (loaded by path) and of the simulated machine (linked in).
// DLL_VN_GetVornel and DLL_VN_GetMachineCode alone are in bench_exports.cpp.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include "vornel/vornel.h"

namespace {

using TextExport = int32_t (*)(char*, int32_t);
using MacExport = int32_t (*)(char*, int32_t, uint32_t);

struct SingleCalls {
  TextExport summary = nullptr;
  TextExport hdd = nullptr;
  MacExport mac = nullptr;
};

SingleCalls LinuxSingles() {
  static void* library = dlopen(VORNEL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  SingleCalls calls;
  if (library == nullptr) return calls;
  calls.summary = reinterpret_cast<TextExport>(dlsym(library, "DLL_VN_GetVornel"));
  calls.hdd = reinterpret_cast<TextExport>(dlsym(library, "DLL_VN_GetHDDInfo"));
  calls.mac = reinterpret_cast<MacExport>(dlsym(library, "DLL_VN_GetMACInfo"));
  return calls;
}

void CallThreeSingles(benchmark::State& state, const SingleCalls& calls) {
  if (calls.summary == nullptr || calls.hdd == nullptr || calls.mac == nullptr) {
    state.SkipWithError("export not found");
    return;
  }
  static char a[8192], b[8192], c[8192];
  for (auto _ : state) {
    benchmark::DoNotOptimize(calls.summary(a, sizeof a));
    benchmark::DoNotOptimize(calls.hdd(b, sizeof b));
    benchmark::DoNotOptimize(calls.mac(c, sizeof c, ADAPTER_ALL_BUT_ROOT));
  }
}

void BM_Linux_HardwareAsThreeSingleCalls(benchmark::State& state) { CallThreeSingles(state, LinuxSingles()); }
void BM_Sim_HardwareAsThreeSingleCalls(benchmark::State& state) {
  CallThreeSingles(state, SingleCalls{DLL_VN_GetVornel, DLL_VN_GetHDDInfo, DLL_VN_GetMACInfo});
}

BENCHMARK(BM_Linux_HardwareAsThreeSingleCalls);
BENCHMARK(BM_Sim_HardwareAsThreeSingleCalls);

}  // namespace
