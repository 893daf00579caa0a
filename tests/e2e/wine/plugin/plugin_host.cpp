// A Windows host program for the companion-library tests: loads VornelDll.dll by the full
// path given, asks DLL_VN_GetHDDInfo and DLL_VN_GetMACInfo and prints "HDD=<text>" and
// "MAC=<text>"; with a second argument "hdd", only the first.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "hdd")) {
    std::fprintf(stderr, "usage: plugin_host.exe C:\\full\\path\\VornelDll.dll [hdd]\n");
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: error %lu\n", argv[1], GetLastError());
    return 2;
  }
  using TextExport = int32_t(__stdcall*)(char*, int32_t);
  using MacExport = int32_t(__stdcall*)(char*, int32_t, uint32_t);
  auto hdd = reinterpret_cast<TextExport>(reinterpret_cast<void*>(GetProcAddress(library, "DLL_VN_GetHDDInfo")));
  auto mac = reinterpret_cast<MacExport>(reinterpret_cast<void*>(GetProcAddress(library, "DLL_VN_GetMACInfo")));
  if (hdd == nullptr || mac == nullptr) {
    std::fprintf(stderr, "exports missing\n");
    return 2;
  }
  std::vector<char> buffer(8192);
  const int32_t hddLength = hdd(buffer.data(), static_cast<int32_t>(buffer.size()));
  std::printf("HDD=%s\n", std::string(buffer.data(), static_cast<std::size_t>(hddLength)).c_str());
  if (argc == 2) {
    const int32_t macLength = mac(buffer.data(), static_cast<int32_t>(buffer.size()), 0xF7);
    std::printf("MAC=%s\n", std::string(buffer.data(), static_cast<std::size_t>(macLength)).c_str());
  }
  FreeLibrary(library);
  return 0;
}
