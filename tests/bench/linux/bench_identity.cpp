// The composite identity texts on the Linux backend, linked in, side by side with what they
// gather asked one by one: DLL_VN_GetVornel against the six facts of the summary, each from
// its own source on a collector of its own as its export would ask it; DLL_VN_GetHardware
// against the three single calls it replaces; DLL_VN_GetMachineCode alone. Each on the native
// path (the snapshot marked loaded with every slot empty, as after a load that found nothing,
// so every probe takes its native source) and from the snapshot (loaded afresh).
#include <benchmark/benchmark.h>

#include <functional>
#include <mutex>
#include <string>

#include "collector/hardware_collector.h"
#include "vornel/vornel.h"
#include "wmi/wmi_getters.h"
#include "wmi/wmi_snapshot.h"

namespace vornel {
namespace {

void UseNativePath() {
  std::lock_guard<std::mutex> lock(TheWmiLoadLock());
  WmiSnapshot& snapshot = TheWmiSnapshot();
  for (std::string& slot : snapshot.slots) slot.clear();
  snapshot.loaded.store(true, std::memory_order_release);
}

void UseSnapshot() { WmiResetSnapshot(); }

void SummaryFactsOneByOne() {
  {
    CHardwareCollector collector;
    std::string bios;
    if (WmiGetBiosSerial(bios) != 0) collector.ReadBiosSerial(bios);
    benchmark::DoNotOptimize(bios);
  }
  {
    CHardwareCollector collector;
    std::string disk;
    if (WmiGetDiskSerial(disk) != 0) collector.ReadDriveSerial(disk);
    benchmark::DoNotOptimize(disk);
  }
  {
    CHardwareCollector collector;
    std::string mac, list;
    if (WmiGetMacAddresses(mac, list) != 0) collector.SelectIdentifyingMac(mac);
    benchmark::DoNotOptimize(mac);
  }
  {
    CHardwareCollector collector;
    const char letter = GetSystemDriveLetter();
    std::string partition = letter != ' ' ? collector.DescribePartition(letter) : std::string();
    benchmark::DoNotOptimize(partition);
  }
  {
    CHardwareCollector collector;
    std::string serial, label;
    collector.ReadSystemVolumeInfo(serial, label);
    benchmark::DoNotOptimize(serial);
    benchmark::DoNotOptimize(label);
  }
}

char g_a[8192], g_b[8192], g_c[8192];

const struct {
  const char* name;
  std::function<void()> body;
} kBodies[] = {
    {"DLL_VN_GetVornel", [] { benchmark::DoNotOptimize(DLL_VN_GetVornel(g_a, sizeof g_a)); }},
    {"SummaryFactsOneByOne", SummaryFactsOneByOne},
    {"DLL_VN_GetHardware", [] { benchmark::DoNotOptimize(DLL_VN_GetHardware(g_a, g_b, g_c)); }},
    {"ThreeSingleCalls",
     [] {
       benchmark::DoNotOptimize(DLL_VN_GetVornel(g_a, sizeof g_a));
       benchmark::DoNotOptimize(DLL_VN_GetHDDInfo(g_b, sizeof g_b));
       benchmark::DoNotOptimize(DLL_VN_GetMACInfo(g_c, sizeof g_c, ADAPTER_ALL_BUT_ROOT));
     }},
    {"DLL_VN_GetMachineCode", [] { benchmark::DoNotOptimize(DLL_VN_GetMachineCode(g_a, sizeof g_a)); }},
    {"DLL_VN_GetBIOSSerial", [] { benchmark::DoNotOptimize(DLL_VN_GetBIOSSerial(g_a, sizeof g_a)); }},
    {"DLL_VN_GetHDDInfo", [] { benchmark::DoNotOptimize(DLL_VN_GetHDDInfo(g_a, sizeof g_a)); }},
    {"DLL_VN_GetMACAddressNetBios", [] { benchmark::DoNotOptimize(DLL_VN_GetMACAddressNetBios(g_a, sizeof g_a)); }},
};

const bool kRegistered = [] {
  for (const bool snapshot : {false, true}) {
    for (const auto& body : kBodies) {
      const std::string name = std::string(snapshot ? "Snapshot/" : "Native/") + body.name;
      benchmark::RegisterBenchmark(name.c_str(), [snapshot, &body](benchmark::State& state) {
        snapshot ? UseSnapshot() : UseNativePath();
        for (auto _ : state) body.body();
      });
    }
  }
  return true;
}();

}  // namespace
}  // namespace vornel
