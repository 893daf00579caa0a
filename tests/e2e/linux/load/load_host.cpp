// A host program that loads the real libvornel.so by full path and puts it under load:
//
//   load_host LIBRARY balance CALLS        every export CALLS times after warm-up calls: the
//                                          open file descriptors (/proc/self/fd), the memory
//                                          mappings (/proc/self/maps) and the heap in use are
//                                          the same before and after
//   load_host LIBRARY soak CALLS           CALLS calls round robin over every export: resident
//                                          memory grows by at most 64 KiB after the first 1000
//   load_host LIBRARY threads THREADS ROUNDS
//                                          THREADS threads call every export ROUNDS times each:
//                                          every answer equals the single-threaded one, and
//                                          every GUID is distinct
//
// Prints the figures it measured; exits 1 when a bound does not hold.
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vornel/vornel.h"

namespace {

using TextExport = int32_t (*)(char*, int32_t);
using MacExport = int32_t (*)(char*, int32_t, uint32_t);
using HardwareExport = HardwareTextLengths (*)(char*, char*, char*);

// Every buffer holds the most DLL_VN_GetHardware may write to one of its three.
constexpr int32_t kSize = VORNEL_HARDWARE_TEXT_MAX;
constexpr const char* kTextNames[] = {
    "DLL_VN_GetVornel",     "DLL_VN_GetHDDInfo",   "DLL_VN_GetCPUSerial", "DLL_VN_GetLocalIP",
    "DLL_VN_GetBIOSSerial", "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetBiosDate", "DLL_VN_GetCpuBrand",
    "DLL_VN_GetComputerName", "DLL_VN_GetGUID",   "DLL_VN_GetMachineCode",
};
constexpr std::size_t kTextCount = sizeof kTextNames / sizeof kTextNames[0];
constexpr std::size_t kGuidIndex = 9;

struct Library {
  TextExport text[kTextCount] = {};
  MacExport mac = nullptr;
  HardwareExport hardware = nullptr;
  std::size_t ExportCount() const { return kTextCount + 2; }
};

// Buffers of one caller, made once so that the calls themselves allocate nothing here.
struct Caller {
  std::vector<char> buffer = std::vector<char>(kSize);
  std::vector<char> hardware = std::vector<char>(3 * kSize);

  // The answer of export `index` (0 .. ExportCount()-1) as text.
  std::string Call(const Library& library, std::size_t index) {
    if (index < kTextCount) return std::string(buffer.data(), Length(library.text[index](buffer.data(), kSize)));
    if (index == kTextCount) return std::string(buffer.data(), Length(library.mac(buffer.data(), kSize, 0xF7)));
    const HardwareTextLengths l =
        library.hardware(hardware.data(), hardware.data() + kSize, hardware.data() + 2 * kSize);
    return std::string(hardware.data(), Length(l.summaryLength)) + "|" +
           std::string(hardware.data() + kSize, Length(l.hddLength)) + "|" +
           std::string(hardware.data() + 2 * kSize, Length(l.macLength));
  }
  // The same without building a text: for the balance and soak loops.
  void CallOnly(const Library& library, std::size_t index) {
    if (index < kTextCount) {
      library.text[index](buffer.data(), kSize);
    } else if (index == kTextCount) {
      library.mac(buffer.data(), kSize, 0xF7);
    } else {
      library.hardware(hardware.data(), hardware.data() + kSize, hardware.data() + 2 * kSize);
    }
  }
  static std::size_t Length(int32_t length) {
    return length < 0 ? 0 : static_cast<std::size_t>(length < kSize ? length : kSize);
  }
};

const char* ExportName(std::size_t index) {
  if (index < kTextCount) return kTextNames[index];
  return index == kTextCount ? "DLL_VN_GetMACInfo" : "DLL_VN_GetHardware";
}

bool Load(const char* path, Library& library) {
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, ::dlerror());
    return false;
  }
  for (std::size_t i = 0; i < kTextCount; ++i) {
    library.text[i] = reinterpret_cast<TextExport>(::dlsym(handle, kTextNames[i]));
    if (library.text[i] == nullptr) return false;
  }
  library.mac = reinterpret_cast<MacExport>(::dlsym(handle, "DLL_VN_GetMACInfo"));
  library.hardware = reinterpret_cast<HardwareExport>(::dlsym(handle, "DLL_VN_GetHardware"));
  return library.mac != nullptr && library.hardware != nullptr;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count - 1;  // the directory stream itself
}

std::size_t Mappings() {
  std::ifstream maps("/proc/self/maps");
  std::size_t count = 0;
  for (std::string line; std::getline(maps, line);) ++count;
  return count;
}

std::size_t HeapInUse() { return ::mallinfo2().uordblks; }

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Calls of each export before the counts are taken. The C library's resolver, which the local
// IP asks, allocates its own state in its first two calls and never again.
constexpr int kWarmUpCalls = 3;

int Balance(const Library& library, long calls) {
  Caller caller;
  for (int i = 0; i < kWarmUpCalls; ++i) {
    for (std::size_t e = 0; e < library.ExportCount(); ++e) caller.CallOnly(library, e);
  }
  int failures = 0;
  for (std::size_t e = 0; e < library.ExportCount(); ++e) {
    const std::size_t fds = OpenDescriptors(), maps = Mappings(), heap = HeapInUse();
    for (long i = 0; i < calls; ++i) caller.CallOnly(library, e);
    const std::size_t fdsAfter = OpenDescriptors(), mapsAfter = Mappings(), heapAfter = HeapInUse();
    const bool same = fds == fdsAfter && maps == mapsAfter && heap == heapAfter;
    std::printf("%-28s %ld calls: descriptors %zu -> %zu, mappings %zu -> %zu, heap %zu -> %zu%s\n", ExportName(e),
                calls, fds, fdsAfter, maps, mapsAfter, heap, heapAfter, same ? "" : "  NOT BALANCED");
    failures += !same;
  }
  return failures == 0 ? 0 : 1;
}

int Soak(const Library& library, long calls) {
  constexpr long kSettle = 1000;
  constexpr std::size_t kBound = 64 * 1024;
  Caller caller;
  std::size_t settled = 0;
  for (long i = 0; i < calls; ++i) {
    if (i == kSettle) settled = ResidentBytes();
    caller.CallOnly(library, static_cast<std::size_t>(i) % library.ExportCount());
  }
  const std::size_t end = ResidentBytes();
  const long growth = static_cast<long>(end) - static_cast<long>(settled);
  std::printf("%ld calls round robin over %zu exports: resident %zu bytes after %ld calls, %zu at the end, growth %ld "
              "bytes (bound %zu)\n", calls, library.ExportCount(), settled, kSettle, end, growth, kBound);
  return growth <= static_cast<long>(kBound) ? 0 : 1;
}

int Threads(const Library& library, int threads, int rounds) {
  Caller single;
  std::vector<std::string> expected;
  for (std::size_t e = 0; e < library.ExportCount(); ++e) expected.push_back(single.Call(library, e));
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
        for (std::size_t k = 0; k < library.ExportCount(); ++k) {
          const std::size_t e = (k + static_cast<std::size_t>(t)) % library.ExportCount();  // each thread its own order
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
              "distinct\n", threads, rounds, library.ExportCount(), mismatches.size(), guidCalls, guids.size());
  for (std::size_t i = 0; i < mismatches.size() && i < 10; ++i) std::printf("  %s\n", mismatches[i].c_str());
  return mismatches.empty() && guids.size() == guidCalls ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Library library;
  if (argc < 4 || !Load(argv[1], library)) {
    std::fprintf(stderr, "usage: load_host LIBRARY balance CALLS | soak CALLS | threads THREADS ROUNDS\n");
    return 2;
  }
  const std::string mode = argv[2];
  if (mode == "balance") return Balance(library, std::atol(argv[3]));
  if (mode == "soak") return Soak(library, std::atol(argv[3]));
  if (mode == "threads" && argc == 5) return Threads(library, std::atoi(argv[3]), std::atoi(argv[4]));
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
