// The WMI snapshot: what the first request of a process costs (the load) against every later
// request, on the simulated machine (the core alone) and on the Linux backend (libvornel.so,
// whose own provider answers the seven queries from /sys and /proc).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/sim/sim.h"
#include "vornel/vornel.h"
#include "wmi/wmi_getters.h"
#include "wmi/wmi_snapshot.h"

namespace {

using TextExport = int32_t (*)(char*, int32_t);

constexpr char kSimMachine[] = R"({"wmi":{"connect":"ok","queries":{
  "select MACAddress,NetConnectionStatus,Name,PhysicalAdapter from win32_networkadapter":{"objects":[
    {"MACAddress":{"text":"00:1A:2B:3C:4D:5E"},"NetConnectionStatus":{"int":2},"Name":{"text":"Example NIC"},"PhysicalAdapter":{"bool":true}},
    {"MACAddress":{"text":"00:1A:2B:3C:4D:5F"},"NetConnectionStatus":{"int":7},"Name":{"text":"Example WLAN"},"PhysicalAdapter":{"bool":true}}]},
  "select SerialNumber,ReleaseDate from win32_bios":{"objects":[
    {"SerialNumber":{"text":"BIOS-SN-1"},"ReleaseDate":{"text":"20190522000000.000000+000"}}]},
  "select IPAddress from win32_networkadapterconfiguration where macaddress = '00:1A:2B:3C:4D:5E'":{"objects":[
    {"IPAddress":{"list":["192.168.1.20","fe80::1"],"cimType":"0x2008"}}]},
  "select name,processorid from win32_processor":{"objects":[
    {"name":{"text":"Example CPU 3.0GHz"},"processorid":{"text":"BFEBFBFF000906EA"}}]},
  "select csname from win32_operatingsystem":{"objects":[{"csname":{"text":"WMI-HOST"}}]},
  "select manufacturer,model from win32_computersystem":{"objects":[
    {"manufacturer":{"text":"Example Inc."},"model":{"text":"Model 9"}}]},
  "select SerialNumber,deviceid from win32_diskdrive":{"objects":[
    {"SerialNumber":{"text":"WD-WCAV12345678"},"deviceid":{"text":"\\\\.\\PHYSICALDRIVE0"}}]}}}})";

void InstallSimMachine() {
  auto parsed = vornel::sim::ParseMachine(kSimMachine);
  if (parsed.machine) vornel::sim::Install(std::move(*parsed.machine));
}

// The load on the simulated machine: connect, seven queries, slots, disconnect.
void BM_WmiLoadSim(benchmark::State& state) {
  InstallSimMachine();
  std::string text;
  for (auto _ : state) {
    state.PauseTiming();
    vornel::WmiResetSnapshot();
    state.ResumeTiming();
    benchmark::DoNotOptimize(vornel::WmiGetCpuName(text));
  }
  vornel::sim::InstallDefault();
  vornel::WmiResetSnapshot();
}
BENCHMARK(BM_WmiLoadSim);

// A getter once the snapshot is loaded: the lock-free path.
void BM_WmiGetterAfterLoadSim(benchmark::State& state) {
  InstallSimMachine();
  vornel::WmiResetSnapshot();
  std::string text;
  vornel::WmiGetCpuName(text);
  for (auto _ : state) benchmark::DoNotOptimize(vornel::WmiGetCpuName(text));
  vornel::sim::InstallDefault();
  vornel::WmiResetSnapshot();
}
BENCHMARK(BM_WmiGetterAfterLoadSim);

void BM_WmiMacGetterAfterLoadSim(benchmark::State& state) {
  InstallSimMachine();
  vornel::WmiResetSnapshot();
  std::string mac, list;
  vornel::WmiGetMacAddresses(mac, list);
  for (auto _ : state) benchmark::DoNotOptimize(vornel::WmiGetMacAddresses(mac, list));
  vornel::sim::InstallDefault();
  vornel::WmiResetSnapshot();
}
BENCHMARK(BM_WmiMacGetterAfterLoadSim);

TextExport SharedExport(void* library, const char* name) {
  return library != nullptr ? reinterpret_cast<TextExport>(dlsym(library, name)) : nullptr;
}

// The first request of a fresh process on Linux: a child loads libvornel.so, times its first
// DLL_VN_GetCPUSerial (which loads the snapshot and answers from it) and reports the time.
void BM_WmiFirstCallLinux(benchmark::State& state) {
  for (auto _ : state) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      void* library = dlopen(VORNEL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
      const TextExport call = SharedExport(library, "DLL_VN_GetCPUSerial");
      double seconds = -1;
      if (call != nullptr) {
        char buffer[256];
        const auto start = std::chrono::steady_clock::now();
        call(buffer, sizeof buffer);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      const ssize_t written = write(pipeEnds[1], &seconds, sizeof seconds);
      _exit(written == sizeof seconds ? 0 : 1);
    }
    close(pipeEnds[1]);
    double seconds = -1;
    const ssize_t got = read(pipeEnds[0], &seconds, sizeof seconds);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof seconds || seconds < 0) {
      state.SkipWithError("the child could not call libvornel.so");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_WmiFirstCallLinux)->UseManualTime()->Iterations(50);

// Every later request on Linux: the same export once the snapshot is loaded.
void BM_WmiLaterCallLinux(benchmark::State& state) {
  static void* library = dlopen(VORNEL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  const TextExport call = SharedExport(library, "DLL_VN_GetCPUSerial");
  if (call == nullptr) {
    state.SkipWithError("libvornel.so not loaded");
    return;
  }
  char buffer[256];
  call(buffer, sizeof buffer);
  for (auto _ : state) benchmark::DoNotOptimize(call(buffer, sizeof buffer));
}
BENCHMARK(BM_WmiLaterCallLinux);

}  // namespace
