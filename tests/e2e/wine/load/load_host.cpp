// A Windows host program that loads VornelDll.dll by full path and puts it under load:
//
//   load_host.exe DLL balance CALLS        every export CALLS times after a warm-up call: the
//                                          process's handle count is the same before and after
//   load_host.exe DLL com CALLS            a thread that entered COM itself, single-threaded
//                                          and then multithreaded, calls every export CALLS
//                                          times and keeps its apartment exactly as it was; a
//                                          thread that never entered COM is left outside it
//   load_host.exe DLL soak CALLS           CALLS calls round robin over every export: the
//                                          working set grows by at most 64 KiB after the first 1000
//   load_host.exe DLL threads THREADS ROUNDS
//                                          THREADS threads call every export ROUNDS times each:
//                                          every answer equals the single-threaded one, and
//                                          every GUID is distinct
//
// Prints the figures it measured; exits 1 when a bound does not hold.
#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vornel/vornel.h"

namespace {

struct Lengths {
  int32_t summary, hdd, mac;
};
using TextExport = int32_t(__stdcall*)(char*, int32_t);
using MacExport = int32_t(__stdcall*)(char*, int32_t, uint32_t);
using HardwareExport = Lengths(__stdcall*)(char*, char*, char*);

// Every buffer holds the most DLL_VN_GetHardware may write to one of its three.
constexpr int32_t kSize = VORNEL_HARDWARE_TEXT_MAX;
constexpr const char* kTextNames[] = {
    "DLL_VN_GetVornel",     "DLL_VN_GetHDDInfo",   "DLL_VN_GetCPUSerial", "DLL_VN_GetLocalIP",
    "DLL_VN_GetBIOSSerial", "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetBiosDate", "DLL_VN_GetCpuBrand",
    "DLL_VN_GetComputerName", "DLL_VN_GetGUID",   "DLL_VN_GetMachineCode",
};
constexpr std::size_t kTextCount = sizeof kTextNames / sizeof kTextNames[0];
constexpr std::size_t kGuidIndex = 9;
constexpr std::size_t kExportCount = kTextCount + 2;

struct Library {
  TextExport text[kTextCount] = {};
  MacExport mac = nullptr;
  HardwareExport hardware = nullptr;
};

const char* ExportName(std::size_t index) {
  if (index < kTextCount) return kTextNames[index];
  return index == kTextCount ? "DLL_VN_GetMACInfo" : "DLL_VN_GetHardware";
}

std::size_t Clamp(int32_t length) { return length < 0 ? 0 : static_cast<std::size_t>(length < kSize ? length : kSize); }

struct Caller {
  std::vector<char> buffer = std::vector<char>(kSize);
  std::vector<char> hardware = std::vector<char>(3 * kSize);

  std::string Call(const Library& library, std::size_t index) {
    if (index < kTextCount) return std::string(buffer.data(), Clamp(library.text[index](buffer.data(), kSize)));
    if (index == kTextCount) return std::string(buffer.data(), Clamp(library.mac(buffer.data(), kSize, 0xF7)));
    const Lengths l = library.hardware(hardware.data(), hardware.data() + kSize, hardware.data() + 2 * kSize);
    return std::string(hardware.data(), Clamp(l.summary)) + "|" + std::string(hardware.data() + kSize, Clamp(l.hdd)) +
           "|" + std::string(hardware.data() + 2 * kSize, Clamp(l.mac));
  }
  void CallOnly(const Library& library, std::size_t index) {
    if (index < kTextCount) {
      library.text[index](buffer.data(), kSize);
    } else if (index == kTextCount) {
      library.mac(buffer.data(), kSize, 0xF7);
    } else {
      library.hardware(hardware.data(), hardware.data() + kSize, hardware.data() + 2 * kSize);
    }
  }
};

bool Load(const char* path, Library& library) {
  HMODULE module = ::LoadLibraryA(path);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s: error %lu\n", path, ::GetLastError());
    return false;
  }
  const auto find = [module](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(module, name)); };
  for (std::size_t i = 0; i < kTextCount; ++i) {
    library.text[i] = reinterpret_cast<TextExport>(find(kTextNames[i]));
    if (library.text[i] == nullptr) return false;
  }
  library.mac = reinterpret_cast<MacExport>(find("DLL_VN_GetMACInfo"));
  library.hardware = reinterpret_cast<HardwareExport>(find("DLL_VN_GetHardware"));
  return library.mac != nullptr && library.hardware != nullptr;
}

// One entry of NtQuerySystemInformation(SystemHandleInformation), as the Windows
// documentation lays it out.
struct SystemHandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};

// The handles this process has open, from the system's handle list: Wine answers
// GetProcessHandleCount with 0, so its figure alone would prove nothing there.
DWORD HandlesInTheSystemList() {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  static const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return 0;
  std::vector<unsigned char> buffer(1 << 16);
  for (int attempt = 0; attempt < 12; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) break;
    if (status != static_cast<LONG>(0xC0000004) /* STATUS_INFO_LENGTH_MISMATCH */) return 0;
    buffer.resize(buffer.size() * 2);
  }
  const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
  const auto* entries = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
  const DWORD self = ::GetCurrentProcessId();
  DWORD mine = 0;
  for (ULONG i = 0; i < count && sizeof(ULONG_PTR) + (i + 1) * sizeof(SystemHandleEntry) <= buffer.size(); ++i) {
    mine += entries[i].ownerPid == self;
  }
  return mine;
}

// The process's handle count: GetProcessHandleCount where it answers, else the system list.
DWORD HandleCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count != 0 ? count : HandlesInTheSystemList();
}

std::size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

int Balance(const Library& library, long calls) {
  Caller caller;
  for (std::size_t e = 0; e < kExportCount; ++e) caller.CallOnly(library, e);  // warm-up
  std::printf("warm-up done\n");
  int failures = 0;
  for (std::size_t e = 0; e < kExportCount; ++e) {
    const DWORD before = HandleCount();
    for (long i = 0; i < calls; ++i) caller.CallOnly(library, e);
    const DWORD after = HandleCount();
    std::printf("%-28s %ld calls: handles %lu -> %lu%s\n", ExportName(e), calls, before, after,
                before == after ? "" : "  NOT BALANCED");
    failures += before != after;
  }
  return failures == 0 ? 0 : 1;
}

// The apartment of the calling thread, seen from outside: a further CoInitializeEx of
// `model` answers S_FALSE inside the same model, RPC_E_CHANGED_MODE inside the other, and S_OK
// outside any (each success balanced at once).
const char* ApartmentOf(DWORD model) {
  const HRESULT hr = ::CoInitializeEx(nullptr, model);
  if (SUCCEEDED(hr)) ::CoUninitialize();
  if (hr == S_FALSE) return "inside";
  if (hr == S_OK) return "outside";
  if (hr == RPC_E_CHANGED_MODE) return "other";
  return "unknown";
}

int Com(const Library& library, long calls) {
  int failures = 0;
  const struct {
    const char* name;
    DWORD model;
    DWORD other;
  } models[] = {{"single-threaded", COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED},
                {"multithreaded", COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED}};
  for (const auto& m : models) {
    std::thread([&] {
      const HRESULT entered = ::CoInitializeEx(nullptr, m.model);
      Caller caller;
      for (long i = 0; i < calls; ++i) {
        for (std::size_t e = 0; e < kExportCount; ++e) caller.CallOnly(library, e);
      }
      const std::string same = ApartmentOf(m.model), other = ApartmentOf(m.other);
      if (SUCCEEDED(entered)) ::CoUninitialize();
      const std::string left = ApartmentOf(m.model);
      const bool kept = entered == S_OK && same == "inside" && other == "other" && left == "outside";
      std::printf("host in the %s apartment, %ld rounds of every export: same model %s, other model %s, after its own "
                  "CoUninitialize %s%s\n", m.name, calls, same.c_str(), other.c_str(), left.c_str(),
                  kept ? "" : "  NOT KEPT");
      failures += !kept;
    }).join();
  }
  std::thread([&] {
    Caller caller;
    for (long i = 0; i < calls; ++i) {
      for (std::size_t e = 0; e < kExportCount; ++e) caller.CallOnly(library, e);
    }
    const std::string after = ApartmentOf(COINIT_MULTITHREADED);
    std::printf("host outside COM, %ld rounds of every export: afterwards %s%s\n", calls, after.c_str(),
                after == "outside" ? "" : "  LEFT IN AN APARTMENT");
    failures += after != "outside";
  }).join();
  return failures == 0 ? 0 : 1;
}

int Soak(const Library& library, long calls) {
  constexpr long kSettle = 1000;
  constexpr std::size_t kBound = 64 * 1024;
  Caller caller;
  std::size_t settled = 0;
  for (long i = 0; i < calls; ++i) {
    if (i == kSettle) settled = WorkingSet();
    caller.CallOnly(library, static_cast<std::size_t>(i) % kExportCount);
  }
  const std::size_t end = WorkingSet();
  const long growth = static_cast<long>(end) - static_cast<long>(settled);
  std::printf("%ld calls round robin over %zu exports: working set %zu bytes after %ld calls, %zu at the end, growth %ld "
              "bytes (bound %zu)\n", calls, kExportCount, settled, kSettle, end, growth, kBound);
  return growth <= static_cast<long>(kBound) ? 0 : 1;
}

int Threads(const Library& library, int threads, int rounds) {
  Caller single;
  std::vector<std::string> expected;
  for (std::size_t e = 0; e < kExportCount; ++e) expected.push_back(single.Call(library, e));
  std::mutex lock;
  std::set<std::string> guids;
  std::size_t guidCalls = 0;
  std::vector<std::string> mismatches;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      Caller caller;
      std::vector<std::string> mine, wrong;
      for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < kExportCount; ++k) {
          const std::size_t e = (k + static_cast<std::size_t>(t)) % kExportCount;
          const std::string answer = caller.Call(library, e);
          if (e == kGuidIndex) {
            mine.push_back(answer);
          } else if (answer != expected[e]) {
            wrong.push_back(std::string(ExportName(e)) + " answered \"" + answer + "\", alone \"" + expected[e] + "\"");
          }
        }
      }
      std::lock_guard<std::mutex> hold(lock);
      guidCalls += mine.size();
      guids.insert(mine.begin(), mine.end());
      mismatches.insert(mismatches.end(), wrong.begin(), wrong.end());
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::printf("%d threads x %d rounds x %zu exports: %zu answers differ from the single-threaded ones, %zu GUIDs, %zu "
              "distinct\n", threads, rounds, kExportCount, mismatches.size(), guidCalls, guids.size());
  for (std::size_t i = 0; i < mismatches.size() && i < 10; ++i) std::printf("  %s\n", mismatches[i].c_str());
  return mismatches.empty() && guids.size() == guidCalls ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Library library;
  if (argc < 4 || !Load(argv[1], library)) {
    std::fprintf(stderr, "usage: load_host.exe DLL balance CALLS | com CALLS | soak CALLS | threads THREADS ROUNDS\n");
    return 2;
  }
  const std::string mode = argv[2];
  int status = 2;
  if (mode == "balance") status = Balance(library, std::atol(argv[3]));
  if (mode == "com") status = Com(library, std::atol(argv[3]));
  if (mode == "soak") status = Soak(library, std::atol(argv[3]));
  if (mode == "threads" && argc == 5) status = Threads(library, std::atoi(argv[3]), std::atoi(argv[4]));
  std::fflush(stdout);
  return status;
}
