// A host of VornelDll.dll for the WMI end-to-end test.
//
//   wmi_host.exe DLL facts                 prints the library's answers as NAME=VALUE lines
//   wmi_host.exe DLL snapshot DATEFILE     the first calls load the snapshot; then the host
//                                          writes a new firmware date into DATEFILE (the file
//                                          Wine's WMI reads), checks that Wine's WMI now
//                                          reports it, and that the library's later calls still
//                                          answer the first values: no query ran again.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

#include "wmi_reader.h"

namespace {

using TextExport = int(__stdcall*)(char*, int);

struct Library {
  HMODULE module = nullptr;
  std::string Call(const char* name) const {
    const auto call = reinterpret_cast<TextExport>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (call == nullptr) return "<no export>";
    char buffer[512];
    const int length = call(buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(length < 0 ? 0 : (length > 511 ? 511 : length)));
  }
};

const char* const kFacts[] = {"DLL_VN_GetCPUSerial", "DLL_VN_GetCpuBrand", "DLL_VN_GetComputerName",
                              "DLL_VN_GetBiosDate"};

int PrintFacts(const Library& library) {
  for (const char* name : kFacts) std::printf("%s=%s\n", name, library.Call(name).c_str());
  return 0;
}

int CheckSnapshot(const Library& library, const char* dateFile) {
  std::string first[4];
  for (int i = 0; i < 4; ++i) first[i] = library.Call(kFacts[i]);
  const std::string before = wmi_e2e::ReadWmiFacts()["ReleaseDate"];

  FILE* file = std::fopen(dateFile, "wb");
  if (file == nullptr) {
    std::printf("FAIL cannot write %s\n", dateFile);
    return 1;
  }
  std::fputs("07/04/2021\n", file);
  std::fclose(file);

  const std::string after = wmi_e2e::ReadWmiFacts()["ReleaseDate"];
  int failures = 0;
  if (after == before || after.compare(0, 8, "20210704") != 0) {
    std::printf("FAIL Wine's WMI does not show the new date (before %s, after %s)\n", before.c_str(), after.c_str());
    ++failures;
  }
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) {
      const std::string again = library.Call(kFacts[i]);
      if (again != first[i]) {
        std::printf("FAIL %s changed from %s to %s\n", kFacts[i], first[i].c_str(), again.c_str());
        ++failures;
      }
    }
  }
  std::printf("first date %s, Wine's WMI now %s, the library still %s\n", first[3].c_str(), after.c_str(),
              library.Call("DLL_VN_GetBiosDate").c_str());
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: wmi_host DLL facts|snapshot [DATEFILE]\n");
    return 2;
  }
  Library library;
  library.module = LoadLibraryA(argv[1]);
  if (library.module == nullptr) {
    std::printf("FAIL cannot load %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  const std::string mode = argv[2];
  int status = 2;
  if (mode == "facts") status = PrintFacts(library);
  if (mode == "snapshot" && argc >= 4) status = CheckSnapshot(library, argv[3]);
  FreeLibrary(library.module);
  return status;
}
